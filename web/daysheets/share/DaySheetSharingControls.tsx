// The day-sheet page's header tools that reach beyond one section: the Today view for everyone, sharing and
// broadcasting for tour administrators.
import { CalendarCheck, Link2 } from 'lucide-react';
import { useState } from 'react';
import { Link } from 'react-router';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { BroadcastButton } from '../broadcast/BroadcastButton';
import { ShareDaySheetDialog, type ShareDay } from './ShareDaySheetDialog';

export interface DaySheetSharingControlsProps {
  tour: Record<string, unknown>;
  day: ShareDay | null;
  days: readonly ShareDay[];
  permission: string | null;
  user: { id: string; role?: unknown };
}

export function DaySheetSharingControls({ tour, day, days, permission, user }: DaySheetSharingControlsProps) {
  const [dialog, setDialog] = useState<'share' | null>(null);
  const tourId = String(tour.id);
  const admin = permission === 'admin' || user.role === 'admin';
  const close = (open: boolean) => !open && setDialog(null);
  return (
    <>
      <Button variant="secondary" size="sm" asChild>
        <Link to={`${pagePath('TourvaneToday')}?id=${encodeURIComponent(tourId)}`}>
          <CalendarCheck className="h-4 w-4" /> Today View
        </Link>
      </Button>
      {admin && day ? (
        <Button variant="secondary" size="sm" onClick={() => setDialog('share')}>
          <Link2 className="h-4 w-4" /> Share Live Link
        </Button>
      ) : null}
      <BroadcastButton tourId={tourId} tourName={tour.name as string | null} venueName={day?.name ?? null} venueId={day?.id ?? null} venueDate={day?.date ?? null} userPermission={admin ? 'admin' : permission} />
      {admin && day ? <ShareDaySheetDialog open={dialog === 'share'} onOpenChange={close} tourId={tourId} venueId={day.id} venue={day} tourVenues={days} /> : null}
    </>
  );
}
