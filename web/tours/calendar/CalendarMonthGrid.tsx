// The month grid: 42 days from the Monday on or before the first, tour dates in their artist's colour and
// personal events in theirs, "CLASH" where two artists share a day.
import { format, isSameMonth } from 'date-fns';
import { useState } from 'react';
import { Link } from 'react-router';
import { pagePath } from '../../app/navigation/pagePath';
import { cn } from '../../foundation/ui/cn';
import type { ArtistColourKey, CalendarEntry } from './calendarEntries';
import { isClash } from './calendarEntries';
import { dayKey, monthGridDays, todayKey } from './calendarDays';
import { ARTIST_STYLES } from './artistPalette';

export interface DayPersonalEvent {
  id: string;
  title?: string | null;
  location?: string | null;
  color?: string | null;
  record: Record<string, unknown>;
}

export interface CalendarMonthGridProps {
  month: Date;
  entriesByDay: Map<string, CalendarEntry[]>;
  eventsByDay: Map<string, DayPersonalEvent[]>;
  colours: Record<string, ArtistColourKey>;
  onAddEvent(day: string): void;
  onOpenEvent(event: DayPersonalEvent): void;
}

const WEEKDAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

export function daySheetLink(entry: Pick<CalendarEntry, 'tourId' | 'date'>): string {
  return `${pagePath('TourvaneTour')}?tour=${encodeURIComponent(entry.tourId)}&date=${entry.date}`;
}

export function CalendarMonthGrid({ month, entriesByDay, eventsByDay, colours, onAddEvent, onOpenEvent }: CalendarMonthGridProps) {
  const [opened, setOpened] = useState<string | null>(null);
  const today = todayKey();
  return (
    <div data-testid="calendar-month" className="overflow-hidden rounded-2xl border border-border bg-surface">
      <div className="grid grid-cols-7 border-b border-border text-center text-xs font-semibold uppercase text-muted-foreground">
        {WEEKDAYS.map((name) => (
          <div key={name} className="py-2">
            {name}
          </div>
        ))}
      </div>
      <div className="grid grid-cols-7">
        {monthGridDays(month).map((day) => {
          const key = dayKey(day);
          const entries = entriesByDay.get(key) ?? [];
          const events = eventsByDay.get(key) ?? [];
          const inMonth = isSameMonth(day, month);
          const items = [...entries.map((entry) => ({ kind: 'tour' as const, entry })), ...events.map((event) => ({ kind: 'event' as const, event }))];
          const open = opened === key;
          const shown = open ? items : items.slice(0, 3);
          const hidden = items.length - shown.length;
          return (
            <div
              key={key}
              data-testid="calendar-cell"
              data-day={key}
              onClick={(event) => {
                if (event.target === event.currentTarget) onAddEvent(key);
              }}
              className={cn('group min-h-28 border-b border-r border-border p-1.5', !inMonth && 'bg-muted/40 text-muted-foreground')}
            >
              <div className="mb-1 flex items-center justify-between" onClick={() => onAddEvent(key)}>
                <span className={cn('flex h-6 w-6 items-center justify-center rounded-full text-xs font-medium', key === today && 'bg-primary text-primary-foreground')}>
                  {format(day, 'd')}
                </span>
                {isClash(entries) ? (
                  <span title="Multiple artists this day" className="rounded bg-red-600 px-1.5 text-[10px] font-bold text-white">
                    CLASH
                  </span>
                ) : null}
              </div>
              <div className="space-y-1">
                {shown.map((item) =>
                  item.kind === 'tour' ? (
                    <Link
                      key={item.entry.id}
                      to={daySheetLink(item.entry)}
                      title={[item.entry.artistName, item.entry.dayTitle, item.entry.city].filter(Boolean).join(' — ')}
                      className={cn('block truncate rounded px-1.5 py-0.5 text-xs font-medium', ARTIST_STYLES[colours[item.entry.artistId] ?? 'purple'].solid, ARTIST_STYLES[colours[item.entry.artistId] ?? 'purple'].onSolid)}
                    >
                      {item.entry.dayTitle || item.entry.city || 'TBC'}
                    </Link>
                  ) : (
                    <button
                      key={item.event.id}
                      type="button"
                      title={[item.event.title, item.event.location].filter(Boolean).join(' — ')}
                      onClick={() => onOpenEvent(item.event)}
                      className="block w-full truncate rounded px-1.5 py-0.5 text-left text-xs font-medium text-white"
                      style={{ background: item.event.color || '#F97316' }}
                    >
                      {item.event.title}
                    </button>
                  ),
                )}
                {hidden > 0 ? (
                  <button type="button" className="text-xs text-muted-foreground hover:text-foreground" onClick={() => setOpened(key)}>
                    +{hidden} more
                  </button>
                ) : null}
                {open && items.length > 3 ? (
                  <button type="button" className="text-xs text-muted-foreground hover:text-foreground" onClick={() => setOpened(null)}>
                    Show less
                  </button>
                ) : null}
                {items.length === 0 && inMonth ? (
                  <button type="button" onClick={() => onAddEvent(key)} className="hidden text-xs text-muted-foreground group-hover:block">
                    + Add
                  </button>
                ) : null}
              </div>
            </div>
          );
        })}
      </div>
    </div>
  );
}
