// Asks whether the dates read from a routing document lie in the right year, and moves them all to another.

import { useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Label } from '../../foundation/ui/label';
import { yearCheckWording, yearOptions } from './tourCreation';

export interface YearCheckDialogProps {
  /** The year of the earliest read date; null keeps the dialog closed. */
  year: number | null;
  currentYear: number;
  onCancel: () => void;
  /** Called with the chosen year (equal to `year` for "Keep year"). */
  onConfirm: (chosenYear: number) => void;
}

export function YearCheckDialog({ year, currentYear, onCancel, onConfirm }: YearCheckDialogProps) {
  const [chosen, setChosen] = useState<number>(year ?? currentYear);
  useEffect(() => {
    if (year !== null) setChosen(year);
  }, [year]);
  if (year === null) return null;
  const wording = yearCheckWording(year, currentYear);
  const years = yearOptions(currentYear);
  if (!years.includes(year)) years.unshift(year);
  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{wording.title}</DialogTitle>
          <DialogDescription>{wording.text}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-1.5">
          <Label htmlFor="tour-year">Tour year</Label>
          <select
            id="tour-year"
            className="h-10 rounded-lg border border-border bg-input px-3 text-sm text-foreground"
            value={chosen}
            onChange={(event) => setChosen(Number(event.target.value))}
          >
            {years.map((option) => (
              <option key={option} value={option}>
                {option}
              </option>
            ))}
          </select>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            Cancel
          </Button>
          <Button onClick={() => onConfirm(chosen)}>{chosen === year ? 'Keep year' : 'Update dates'}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
