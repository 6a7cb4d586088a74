// "Copy to dates": picks other days of the tour to copy a day-sheet record to.
import { Copy } from 'lucide-react';
import { useState } from 'react';
import { parseLocalDate } from '../foundation/dateUtils';
import { Button } from '../foundation/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../foundation/ui/dialog';

export interface CopyTargetDay {
  id: string;
  date?: string | null;
  name?: string | null;
  city?: string | null;
}

export interface CopyToDatesDialogProps {
  venues: readonly CopyTargetDay[];
  currentVenueId: string;
  onCopy: (dayIds: string[]) => void | Promise<void>;
}

function dayLabel(day: CopyTargetDay): string {
  const date = day.date ? parseLocalDate(day.date) : undefined;
  const when = date && !Number.isNaN(date.getTime()) ? date.toLocaleDateString('en-GB', { weekday: 'short', month: 'short', day: 'numeric' }) : '';
  return when + ' - ' + (day.name ?? '') + ', ' + (day.city ?? '');
}

export function CopyToDatesDialog({ venues, currentVenueId, onCopy }: CopyToDatesDialogProps) {
  const [open, setOpen] = useState(false);
  const [chosen, setChosen] = useState<string[]>([]);
  const others = venues.filter((day) => day.id !== currentVenueId);
  const close = () => {
    setOpen(false);
    setChosen([]);
  };
  const copy = async () => {
    await onCopy(chosen);
    close();
  };
  return (
    <>
      <Button variant="ghost" size="sm" onClick={() => setOpen(true)} title="Copy to dates">
        <Copy className="h-4 w-4" aria-hidden="true" />
        <span className="sr-only">Copy to dates</span>
      </Button>
      <Dialog open={open} onOpenChange={(next) => (next ? setOpen(true) : close())}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Copy to Other Dates</DialogTitle>
          </DialogHeader>
          <div className="max-h-80 space-y-1 overflow-y-auto">
            {others.map((day) => (
              <label key={day.id} className="flex items-center gap-2 rounded p-1 text-sm text-foreground hover:bg-surface-raised">
                <input
                  type="checkbox"
                  checked={chosen.includes(day.id)}
                  onChange={() => setChosen((ids) => (ids.includes(day.id) ? ids.filter((id) => id !== day.id) : [...ids, day.id]))}
                />
                {dayLabel(day)}
              </label>
            ))}
          </div>
          <div className="flex justify-end gap-2">
            <Button variant="outline" onClick={close}>
              Cancel
            </Button>
            <Button disabled={chosen.length === 0} onClick={() => void copy()}>
              {'Copy to ' + chosen.length + ' date' + (chosen.length === 1 ? '' : 's')}
            </Button>
          </div>
        </DialogContent>
      </Dialog>
    </>
  );
}
