// The show's schedule for everyone, yesterday to tomorrow, with a link to the full Today view.
import { useQuery } from '@tanstack/react-query';
import { Link } from 'react-router';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { entities, type ShowDateRecord } from '../merchData';
import { MerchDialog } from '../shared/MerchDialog';

interface ScheduleItem {
  id: string;
  title?: string | null;
  activity?: string | null;
  start_time?: string | null;
  end_time?: string | null;
  date_offset?: string | null;
  visibility_mode?: string | null;
}

const GROUPS: Array<[string, string]> = [
  ['day_before', 'Yesterday'],
  ['day_of', 'Today'],
  ['day_after', 'Tomorrow'],
];

export function TodayScheduleDialog({ tourId, date, onClose }: { tourId: string; date: ShowDateRecord; onClose: () => void }) {
  const items = useQuery({
    queryKey: ['merchSchedule', date.id],
    queryFn: async () => (await entities.TourvaneScheduleItem.filter({ tour_id: tourId, tour_date_id: date.id })) as unknown as ScheduleItem[],
  });
  const visible = (items.data ?? []).filter((i) => !i.visibility_mode || i.visibility_mode === 'everyone');
  const header = [date.venue_name, date.city, date.country].filter(Boolean).join(' · ');
  return (
    <MerchDialog title=" Today's schedule" description={header} onClose={onClose}>
      <div className="grid gap-3 text-sm">
        {visible.length === 0 ? <p className="text-muted-foreground">No schedule set for this show yet.</p> : null}
        {GROUPS.map(([offset, title]) => {
          const group = visible.filter((i) => (i.date_offset || 'day_of') === offset).sort((a, b) => (a.start_time ?? '').localeCompare(b.start_time ?? ''));
          if (group.length === 0) return null;
          return (
            <div key={offset} className="grid gap-1">
              <h3 className="font-semibold">{title}</h3>
              {group.map((i) => (
                <div key={i.id} className="flex gap-2">
                  <span className="w-28 text-muted-foreground">
                    {i.start_time ?? ''}
                    {i.end_time ? ` – ${i.end_time}` : ''}
                  </span>
                  <span>{i.title || i.activity}</span>
                </div>
              ))}
            </div>
          );
        })}
        <div className="flex justify-between">
          <Link className="text-primary hover:underline" to={`${pagePath('TourvaneToday')}?id=${tourId}&returnTo=MerchShow&tourDateId=${date.id}`}>
            Full day view 
          </Link>
          <Button variant="outline" onClick={onClose}>
            Close
          </Button>
        </div>
      </div>
    </MerchDialog>
  );
}
