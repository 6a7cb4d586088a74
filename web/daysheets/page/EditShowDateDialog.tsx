// "Change show date": a new date for the day, moving the stays and travel legs of the old date with it.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { toast } from '../../foundation/ui/toaster';
import type { DaySheetServices } from '../daySheetServices';
import { redatePlan, shiftedStay, type Day, type LegDate, type StayDates } from './tourDays';

export interface EditShowDateDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  tourDate: Day;
  tourId: string;
  sortedVenues: Day[];
  services: DaySheetServices;
  onDateChanged?(date: string): void;
}

export function EditShowDateDialog({ open, onOpenChange, tourDate, tourId, sortedVenues, services, onDateChanged }: EditShowDateDialogProps) {
  const queryClient = useQueryClient();
  const [next, setNext] = useState(tourDate.date);
  const [shiftToo, setShiftToo] = useState(true);
  const [saving, setSaving] = useState(false);
  const [stays, setStays] = useState<StayDates[]>([]);
  const [legs, setLegs] = useState<LegDate[]>([]);
  useEffect(() => {
    if (!open) return;
    setNext(tourDate.date);
    setShiftToo(true);
    void services.records.TourvaneAccommodation.filter({ tour_id: tourId }, undefined, 500).then((rows) => setStays(rows as unknown as StayDates[]));
    void services.records.TourvaneTravelInfo.filter({ tour_id: tourId, venue_id: tourDate.id }, undefined, 100).then((rows) => setLegs(rows as unknown as LegDate[]));
  }, [open, tourDate, tourId, services]);
  const plan = useMemo(() => redatePlan(tourDate.date, next, stays, legs), [tourDate.date, next, stays, legs]);
  const clash = next !== tourDate.date ? sortedVenues.find((day) => day.id !== tourDate.id && day.date === next) : undefined;

  const save = async () => {
    if (next === tourDate.date) {
      onOpenChange(false);
      return;
    }
    setSaving(true);
    try {
      await services.records.TourvaneTourDate.update(tourDate.id, { date: next });
      if (shiftToo && plan.label && plan.shift !== 0) {
        for (const stay of plan.stays) await services.records.TourvaneAccommodation.update(stay.id, shiftedStay(stay, plan.shift));
        for (const leg of plan.legs) await services.records.TourvaneTravelInfo.update(leg.id, { date: next });
      }
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: ['tourDates', tourId] }),
        queryClient.invalidateQueries({ queryKey: ['tourvaneAccommodationAll', tourId] }),
        queryClient.invalidateQueries({ queryKey: ['tourvaneTravelInfo', tourId, tourDate.id] }),
      ]);
      toast.success(`Show date updated to ${next}`);
      onDateChanged?.(next);
      onOpenChange(false);
    } catch (error) {
      console.error('[EditShowDateDialog] Failed to update show date:', error);
      toast.error('Could not update date', { description: error instanceof Error ? error.message : String(error) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm">
        <DialogHeader>
          <DialogTitle>Change show date</DialogTitle>
        </DialogHeader>
        <div className="space-y-3 text-sm text-foreground">
          <p>
            <span className="text-muted-foreground">Current date</span> {tourDate.date || '—'}
          </p>
          <div className="space-y-1">
            <Label htmlFor="new-show-date">New date</Label>
            <Input id="new-show-date" type="date" value={next} onChange={(e) => setNext(e.target.value)} />
          </div>
          {clash ? (
            <p className="rounded-lg border border-amber-500/40 bg-amber-500/10 px-3 py-2 text-amber-600 dark:text-amber-300">
              You already have another show on {next} ({clash.name}). Is this correct?
            </p>
          ) : null}
          {plan.label ? (
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={shiftToo} onChange={(e) => setShiftToo(e.target.checked)} />
              {plan.label}
            </label>
          ) : null}
        </div>
        <DialogFooter className="gap-2">
          <Button variant="secondary" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={next === tourDate.date || !next || saving} onClick={() => void save()}>
            {saving ? 'Saving…' : 'Save'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
