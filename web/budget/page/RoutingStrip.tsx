// The routing strip: the tour's days with their type and place; editors set a day's type from its menu.
import { useQueryClient } from '@tanstack/react-query';
import { format } from 'date-fns';
import { DAY_TYPES, getDayTypeConfig, getDayTypeLabel, getDayTypeOptions } from '../../daysheets/dayTypes';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { appClient } from '../../app/wiring/appClient';
import type { ShowDateRecord, TourRecord } from '../../store/entityMap';
import type { IncomeRecord } from '../model/records';
import { LIST_KEYS } from './budgetQueries';
import { dayTypeCounts, routingDays } from './routingDays';

interface Props {
  tour: TourRecord;
  showDates: readonly ShowDateRecord[];
  incomes: readonly IncomeRecord[];
  canEdit: boolean;
}

const dayLabel = (date: string) => format(new Date(`${date}T00:00:00`), 'd MMM');

export function RoutingStrip({ tour, showDates, incomes, canEdit }: Props) {
  const queryClient = useQueryClient();
  const days = routingDays(tour, showDates, incomes);
  const counts = dayTypeCounts(days);
  const setType = async (date: string, showDate: ShowDateRecord | null, type: string) => {
    if (showDate) await appClient.entities.TourvaneTourDate.update(showDate.id, { day_type: type });
    else await appClient.entities.TourvaneTourDate.create({ tour_id: tour.id, date, day_type: type, name: getDayTypeLabel(type) });
    await queryClient.invalidateQueries({ queryKey: [LIST_KEYS.TourvaneTourDate, tour.id] });
  };
  return (
    <div className="space-y-2 rounded-xl border border-border bg-surface p-3" data-testid="routing-strip">
      <div className="flex flex-wrap gap-2 text-xs">
        {[...counts.entries()].map(([type, count]) => {
          const known = DAY_TYPES.some((d) => d.key === type);
          const label = known ? getDayTypeLabel(type) : 'Unassigned';
          return (
            <span key={type} className={'rounded-full px-2 py-0.5 ' + (known ? getDayTypeConfig(type).classes.light + ' ' + getDayTypeConfig(type).classes.textOnLight : 'bg-muted text-muted-foreground')}>
              {count} {label}
              {count === 1 ? '' : 's'}
            </span>
          );
        })}
      </div>
      <ol className="divide-y divide-border text-sm">
        {days.map((d) => {
          const type = d.showDate?.day_type ?? null;
          return (
            <li key={d.date} className="flex items-center gap-3 py-1.5">
              <span className="w-6 text-right text-muted-foreground">{d.number}</span>
              {canEdit ? (
                <DropdownMenu>
                  <DropdownMenuTrigger asChild>
                    <button type="button" title={type ? `Day type: ${getDayTypeLabel(type)}` : 'Set day type'} className={'h-3 w-3 rounded-full ' + (type ? getDayTypeConfig(type).classes.solid : 'border border-border')} />
                  </DropdownMenuTrigger>
                  <DropdownMenuContent>
                    {getDayTypeOptions().map((option) => (
                      <DropdownMenuItem key={option.value} onSelect={() => void setType(d.date, d.showDate as ShowDateRecord | null, option.value)}>
                        {option.label}
                      </DropdownMenuItem>
                    ))}
                  </DropdownMenuContent>
                </DropdownMenu>
              ) : (
                <span className={'h-3 w-3 rounded-full ' + (type ? getDayTypeConfig(type).classes.solid : 'border border-border')} />
              )}
              <span className="min-w-0 flex-1 truncate font-medium">{d.title}</span>
              <span className="text-muted-foreground">
                {d.place ? `${d.place} • ` : ''}
                {dayLabel(d.date)}
              </span>
            </li>
          );
        })}
      </ol>
    </div>
  );
}
