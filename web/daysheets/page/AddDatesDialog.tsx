// "Select Dates": a month grid on which several days can be ticked; days already in the tour are disabled.
import { addMonths, format, isSameMonth, startOfMonth } from 'date-fns';
import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { dayKey, monthGridDays } from '../../tours/calendar/calendarDays';

export function AddDatesDialog({ open, onOpenChange, takenDates, onAdd }: { open: boolean; onOpenChange(open: boolean): void; takenDates: readonly string[]; onAdd(dates: string[]): Promise<void> }) {
  const [month, setMonth] = useState(() => startOfMonth(new Date()));
  const [chosen, setChosen] = useState<string[]>([]);
  const [adding, setAdding] = useState(false);
  const close = (next: boolean) => {
    if (!next) setChosen([]);
    onOpenChange(next);
  };
  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent className="max-w-sm">
        <DialogHeader>
          <DialogTitle>Select Dates ({chosen.length} selected)</DialogTitle>
          <DialogDescription>Click dates to select. Already added dates are disabled.</DialogDescription>
        </DialogHeader>
        <div className="flex items-center justify-between">
          <Button variant="ghost" size="sm" aria-label="Previous month" onClick={() => setMonth((m) => addMonths(m, -1))}>
            <ChevronLeft className="h-4 w-4" />
          </Button>
          <span className="text-sm font-semibold text-foreground">{format(month, 'MMMM yyyy')}</span>
          <Button variant="ghost" size="sm" aria-label="Next month" onClick={() => setMonth((m) => addMonths(m, 1))}>
            <ChevronRight className="h-4 w-4" />
          </Button>
        </div>
        <div className="grid grid-cols-7 gap-1 text-center text-sm">
          {['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su'].map((name) => (
            <span key={name} className="text-xs text-muted-foreground">
              {name}
            </span>
          ))}
          {monthGridDays(month).map((day) => {
            const key = dayKey(day);
            const taken = takenDates.includes(key);
            const on = chosen.includes(key);
            return (
              <button
                key={key}
                type="button"
                data-day={key}
                disabled={taken}
                aria-pressed={on}
                onClick={() => setChosen((list) => (on ? list.filter((item) => item !== key) : [...list, key].sort()))}
                className={cn('h-9 rounded-md', !isSameMonth(day, month) && 'text-muted-foreground', on ? 'bg-primary text-primary-foreground' : 'hover:bg-surface-raised', taken && 'cursor-not-allowed opacity-30 line-through')}
              >
                {format(day, 'd')}
              </button>
            );
          })}
        </div>
        <DialogFooter className="gap-2">
          <Button variant="secondary" onClick={() => close(false)}>
            Cancel
          </Button>
          <Button
            disabled={chosen.length === 0 || adding}
            onClick={async () => {
              setAdding(true);
              try {
                await onAdd(chosen);
                close(false);
              } finally {
                setAdding(false);
              }
            }}
          >
            Add {chosen.length} Date{chosen.length === 1 ? '' : 's'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
