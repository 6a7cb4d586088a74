// The chosen day's header on wide screens, between the previous/next day buttons: the day type, date and zone,
// title and city for editors, the day's own controls, and the strip of counts with the day's to-dos.
import { format } from 'date-fns';
import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { localDay } from '../../tours/calendar/calendarDays';
import { DAY_TYPES, dayTypeIcon, dayTypeKeyOf } from '../dayTypes';
import type { MergedDayTypes } from '../dayTypeOverrides';
import { ChangeDateButton } from './ChangeDateButton';
import { CityCountryPicker } from './CityCountryPicker';
import type { Day } from './tourDays';

type Row = Record<string, unknown>;

export interface DayHeaderProps {
  day: Day;
  days: readonly Day[];
  config: MergedDayTypes;
  editor: boolean;
  zoneAbbreviation: string | null;
  /** [count, label] pairs of the lists read for the day. */
  /** Each count with its label; a null count is still loading. */
  counts: readonly (readonly [number | null, string])[];
  tasksDue: number;
  /** The day's own controls (Today View, export), drawn on the right. */
  controls: readonly ReactNode[];
  onChoose(id: string): void;
  onRedate(): void;
  onWrite(changes: Row): Promise<void>;
}

export function DayHeader({ day, days, config, editor, zoneAbbreviation, counts, tasksDue, controls, onChoose, onRedate, onWrite }: DayHeaderProps) {
  const [title, setTitle] = useState(day.name);
  useEffect(() => setTitle(day.name), [day.id, day.name]);
  const merged = config[dayTypeKeyOf(day.day_type)];
  const Icon = dayTypeIcon(merged.icon);
  const date = localDay(day.date);
  const index = days.findIndex((entry) => entry.id === day.id);
  return (
    <div className="flex items-center gap-2">
      <Button variant="secondary" size="sm" aria-label="Previous day" className="rounded-full" disabled={index <= 0} onClick={() => onChoose(days[index - 1].id)}>
        <ChevronLeft className="h-4 w-4" />
      </Button>
      {/* The card is light in both themes: its selects and fields are drawn in the light scheme, or the engine draws
          them (and their open lists) dark grey under the dark theme's text. */}
      <div data-testid="day-header" className="min-w-0 flex-1 rounded-2xl p-5 text-slate-900 [color-scheme:light]" style={{ backgroundImage: merged.gradientHero }}>
        <div className="flex flex-wrap items-center justify-between gap-3">
          {editor ? (
            <select aria-label="Day type" className="h-9 rounded-lg border border-black/10 bg-white/70 px-2 text-sm" value={merged.key} onChange={(e) => void onWrite({ day_type: e.target.value })}>
              {DAY_TYPES.map((type) => (
                <option key={type.key} value={type.key}>
                  {config[type.key].label}
                </option>
              ))}
            </select>
          ) : (
            <span className="rounded-full bg-white/70 px-3 py-1 text-sm font-medium">{merged.label}</span>
          )}
          {controls.length > 0 ? <div className="flex flex-wrap gap-2">{controls}</div> : null}
        </div>
        <div className="mt-3 flex items-center gap-3">
          <Icon className="h-8 w-8" aria-hidden="true" />
          <div className="min-w-0 flex-1">
            <div className="flex items-center gap-2 text-sm font-medium">
              <span data-testid="day-date">
                {date ? format(date, 'EEEE d MMMM yyyy') : 'TBC'}
                {zoneAbbreviation ? ` ${zoneAbbreviation}` : ''}
              </span>
              {editor ? (
                <ChangeDateButton className="p-1 hover:bg-black/10" onClick={onRedate} />
              ) : null}
            </div>
            {editor ? (
              <Input
                aria-label="Day title"
                className="mt-1 border-black/10 bg-white/60 text-lg font-bold text-slate-900"
                value={title}
                onChange={(e) => setTitle(e.target.value)}
                onKeyDown={(e) => e.key === 'Enter' && (e.target as HTMLInputElement).blur()}
                onBlur={() => title !== day.name && void onWrite({ name: title, is_custom_day_title: true })}
              />
            ) : (
              <h2 className="text-lg font-bold">{day.day_type === 'show_day' ? day.name : merged.label}</h2>
            )}
            {editor ? (
              <div className="mt-2">
                <CityCountryPicker key={day.id} city={day.city === 'TBC' ? '' : day.city} country={day.country} onChange={(value) => void onWrite(value as unknown as Row)} />
              </div>
            ) : (
              <p className="text-sm">{[day.city, day.country].filter(Boolean).join(', ')}</p>
            )}
          </div>
        </div>
        <div data-testid="day-counts" className="mt-3 flex flex-wrap gap-3 text-xs font-medium">
          {counts.map(([count, label]) => (
            <span key={label} aria-busy={count === null}>
              {count ?? '…'} {label}
            </span>
          ))}
          {tasksDue > 0 ? (
            <button type="button" title="Open to-do list" onClick={() => window.dispatchEvent(new Event('tourvane:openTasks'))}>
              {tasksDue} to-do{tasksDue === 1 ? '' : 's'} today
            </button>
          ) : null}
        </div>
      </div>
      <Button variant="secondary" size="sm" aria-label="Next day" className="rounded-full" disabled={index >= days.length - 1} onClick={() => onChoose(days[index + 1].id)}>
        <ChevronRight className="h-4 w-4" />
      </Button>
    </div>
  );
}
