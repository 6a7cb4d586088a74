// The list: the filtered tour dates of twelve months from the shown month, grouped by month.
import { format } from 'date-fns';
import { Link } from 'react-router';
import { cn } from '../../foundation/ui/cn';
import { dayTypeListLabel, isClash, type ArtistColourKey, type CalendarEntry } from './calendarEntries';
import { listWindow, localDay, todayKey } from './calendarDays';
import { ARTIST_STYLES } from './artistPalette';
import { daySheetLink } from './CalendarMonthGrid';

export function CalendarListView({ month, entries, colours }: { month: Date; entries: CalendarEntry[]; colours: Record<string, ArtistColourKey> }) {
  const { from, until } = listWindow(month);
  const today = todayKey();
  const shown = entries.filter((entry) => entry.date >= from && entry.date < until);
  if (!shown.length) return <p className="py-10 text-center text-muted-foreground">No dates in this period.</p>;
  const groups = new Map<string, CalendarEntry[]>();
  for (const entry of shown) {
    const name = format(localDay(entry.date) ?? new Date(), 'MMMM yyyy').toUpperCase();
    groups.set(name, [...(groups.get(name) ?? []), entry]);
  }
  return (
    <div data-testid="calendar-list" className="space-y-6">
      {[...groups.entries()].map(([name, list]) => (
        <section key={name}>
          <h3 className="mb-2 text-xs font-bold tracking-widest text-muted-foreground">{name}</h3>
          <div className="space-y-1.5">
            {list.map((entry) => {
              const day = localDay(entry.date)!;
              const style = ARTIST_STYLES[colours[entry.artistId] ?? 'purple'];
              const past = entry.date < today;
              const isToday = entry.date === today;
              return (
                <Link
                  key={entry.id}
                  to={daySheetLink(entry)}
                  className={cn('flex items-center gap-4 rounded-xl border-l-4 bg-surface px-4 py-2.5 hover:bg-surface-raised', style.border, past && 'opacity-50', isToday && 'ring-2 ring-primary')}
                >
                  <div className="w-12 shrink-0 text-center">
                    <div className="text-[11px] uppercase text-muted-foreground">{format(day, 'EEE')}</div>
                    <div className={cn('text-lg font-bold text-foreground', past && 'line-through')}>{format(day, 'd')}</div>
                    <div className="text-[11px] text-muted-foreground">{format(day, 'MMM')}</div>
                  </div>
                  <div className="min-w-0 flex-1">
                    <div className="flex flex-wrap items-center gap-2 text-xs">
                      <span className={cn('font-semibold', style.text)}>{entry.artistName}</span>
                      <span className="text-muted-foreground">{dayTypeListLabel(entry.dayType)}</span>
                      {isToday ? <span className="rounded bg-primary px-1.5 text-primary-foreground">Today</span> : null}
                      {isClash(shown.filter((other) => other.date === entry.date)) ? <span className="rounded bg-red-600 px-1.5 font-bold text-white">CLASH</span> : null}
                    </div>
                    <div className="truncate font-medium text-foreground">{entry.dayTitle || entry.city || 'TBC'}</div>
                    <div className="truncate text-sm text-muted-foreground">{[entry.city, entry.country].filter(Boolean).join(', ')}</div>
                  </div>
                </Link>
              );
            })}
          </div>
        </section>
      ))}
    </div>
  );
}
