// One day of the tour as a tile of the date list: the day type's gradient, its icon, the date and the caption.
import { format } from 'date-fns';
import { Trash2 } from 'lucide-react';
import { cn } from '../foundation/ui/cn';
import { Spinner } from '../foundation/ui/spinner';
import { localDay } from '../tours/calendar/calendarDays';
import { dayTypeIcon } from './dayTypes';
import type { MergedDayType } from './dayTypeOverrides';

export interface DateCardDay {
  id: string;
  date?: string | null;
  name?: string | null;
  day_type?: string | null;
}

export interface DateCardProps {
  venue: DateCardDay;
  selected: boolean;
  onClick(): void;
  onDelete?(): void;
  canDelete?: boolean;
  deleting?: boolean;
  config: MergedDayType;
  /** The day's caption (a show day's name, else the type's label). */
  caption: string;
}

/** "Sat 14 Jun", or "TBC" without a date. */
export function dateCardText(date: string | null | undefined): string {
  const day = localDay(date);
  return day ? format(day, 'EEE d MMM') : 'TBC';
}

export function DateCard({ venue, selected, onClick, onDelete, canDelete, deleting, config, caption }: DateCardProps) {
  const Icon = dayTypeIcon(config.icon);
  const coloured = !config.noColour;
  return (
    <div className="group relative">
      <button
        type="button"
        data-testid="date-card"
        data-day-id={venue.id}
        aria-pressed={selected}
        onClick={onClick}
        className={cn(
          'flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-left transition-shadow',
          coloured ? 'text-white' : 'border border-border bg-transparent text-foreground',
          selected && 'ring-2 ring-primary ring-offset-2 ring-offset-background',
        )}
        style={coloured ? { backgroundImage: `linear-gradient(90deg, rgba(0,0,0,0) 0%, rgba(0,0,0,0.25) 100%), ${config.gradient}` } : undefined}
      >
        <Icon className="h-5 w-5 shrink-0" aria-hidden="true" />
        <span className="min-w-0">
          <span className="block text-sm font-semibold">{dateCardText(venue.date)}</span>
          <span className={cn('block truncate text-xs', coloured ? 'text-white/85' : 'text-muted-foreground')}>{caption}</span>
        </span>
      </button>
      {canDelete ? (
        <button
          type="button"
          aria-label="Delete date"
          title="Delete date"
          onClick={onDelete}
          disabled={deleting}
          className={cn(
            'absolute right-2 top-1/2 -translate-y-1/2 rounded-md bg-black/40 p-1.5 text-white transition-opacity hover:bg-black/60',
            deleting ? 'opacity-100' : 'opacity-0 focus:opacity-100 group-hover:opacity-100',
          )}
        >
          {deleting ? <Spinner className="h-3.5 w-3.5" /> : <Trash2 className="h-3.5 w-3.5" aria-hidden="true" />}
        </button>
      ) : null}
    </div>
  );
}
