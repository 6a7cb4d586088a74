// The list of days on narrow screens: every day's tile; on opening, the list centres today's tile, else the first
// later day's, else the last one's. Choosing a tile chooses the day and closes the list.
import { useEffect, useRef } from 'react';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { todayKey } from '../../tours/calendar/calendarDays';
import { DateCard } from '../DateCard';
import { DAY_TYPES } from '../dayTypes';
import { dayCaption, type MergedDayTypes } from '../dayTypeOverrides';
import { defaultDay, type Day } from './tourDays';

export interface TourDatesDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  days: readonly Day[];
  chosenId: string | null;
  config: MergedDayTypes;
  onChoose(id: string): void;
}

export function TourDatesDialog({ open, onOpenChange, days, chosenId, config, onChoose }: TourDatesDialogProps) {
  const list = useRef<HTMLDivElement | null>(null);
  const centreId = defaultDay(days, todayKey())?.id ?? null;
  useEffect(() => {
    if (!open || !centreId) return;
    // The dialog's content mounts in this commit; the tile is there on the next frame.
    const frame = window.requestAnimationFrame(() => {
      list.current?.querySelector<HTMLElement>(`[data-day-id="${CSS.escape(centreId)}"]`)?.scrollIntoView({ block: 'center' });
    });
    return () => window.cancelAnimationFrame(frame);
  }, [open, centreId]);
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm">
        <DialogHeader>
          <DialogTitle>Tour Dates</DialogTitle>
        </DialogHeader>
        <div ref={list} data-testid="tour-dates-list" className="max-h-[60vh] space-y-2 overflow-y-auto p-1">
          {days.map((day) => (
            <DateCard
              key={day.id}
              venue={day}
              selected={day.id === chosenId}
              onClick={() => {
                onChoose(day.id);
                onOpenChange(false);
              }}
              config={config[DAY_TYPES.find((type) => type.key === day.day_type)?.key ?? 'show_day']}
              caption={dayCaption(day, config)}
            />
          ))}
        </div>
      </DialogContent>
    </Dialog>
  );
}
