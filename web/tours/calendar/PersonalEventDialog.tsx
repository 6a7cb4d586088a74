// Add or edit one personal event: all day (local midnights, the end exclusive) or timed.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import type { DaySheetServices } from '../../daysheets/daySheetServices';
import { personalEventFields, personalEventForm, type PersonalEventForm } from './calendarDays';

export const EVENT_COLOURS = [
  { label: 'Orange', value: '#F97316' },
  { label: 'Red', value: '#EF4444' },
  { label: 'Pink', value: '#EC4899' },
  { label: 'Purple', value: '#A855F7' },
  { label: 'Indigo', value: '#6366F1' },
  { label: 'Blue', value: '#3B82F6' },
  { label: 'Cyan', value: '#06B6D4' },
  { label: 'Emerald', value: '#10B981' },
  { label: 'Lime', value: '#84CC16' },
  { label: 'Yellow', value: '#EAB308' },
  { label: 'Slate', value: '#64748B' },
  { label: 'Stone', value: '#78716C' },
] as const;

export interface PersonalEventDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  event: Record<string, unknown> | null;
  defaultDate: string | null;
  userId: string;
  services: DaySheetServices;
}

export function PersonalEventDialog({ open, onOpenChange, event, defaultDate, userId, services }: PersonalEventDialogProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [form, setForm] = useState<PersonalEventForm>(() => personalEventForm(event, defaultDate));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  useEffect(() => {
    if (open) {
      setForm(personalEventForm(event, defaultDate));
      setError('');
    }
  }, [open, event, defaultDate]);
  const set = (fields: Partial<PersonalEventForm>) => setForm((previous) => ({ ...previous, ...fields }));

  const save = async () => {
    const answer = personalEventFields(form);
    if ('error' in answer) {
      setError(answer.error);
      return;
    }
    setSaving(true);
    try {
      if (event) await services.records.PersonalEvent.update(String(event.id), answer.fields);
      else await services.records.PersonalEvent.create({ id: crypto.randomUUID(), user_id: userId, ...answer.fields });
      await queryClient.invalidateQueries({ queryKey: ['personalEvents'] });
      onOpenChange(false);
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : 'Could not save event');
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (!event) return;
    const title = String(event.title ?? '');
    const yes = await confirm({ title: 'Delete event?', message: `Delete "${title}" from your personal calendar? This cannot be undone.`, confirmText: 'Delete', cancelText: 'Cancel', destructive: true });
    if (!yes) return;
    await services.records.PersonalEvent.delete(String(event.id));
    await queryClient.invalidateQueries({ queryKey: ['personalEvents'] });
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>{event ? 'Edit personal event' : 'Add personal event'}</DialogTitle>
        </DialogHeader>
        <div className="space-y-4">
          <div className="space-y-1.5">
            <Label htmlFor="event-title">Title</Label>
            <Input id="event-title" placeholder="Dentist appointment, holiday, etc." value={form.title} onChange={(e) => set({ title: e.target.value })} />
          </div>
          <label className="flex items-center gap-2 text-sm text-foreground">
            <input type="checkbox" role="switch" checked={form.allDay} onChange={(e) => set({ allDay: e.target.checked })} /> All day
          </label>
          {form.allDay ? (
            <div className="grid grid-cols-2 gap-3">
              <div className="space-y-1.5">
                <Label htmlFor="event-start">Start</Label>
                <Input id="event-start" type="date" value={form.startDay} onChange={(e) => set({ startDay: e.target.value })} />
              </div>
              <div className="space-y-1.5">
                <Label htmlFor="event-end">End (optional)</Label>
                <Input id="event-end" type="date" value={form.endDay} onChange={(e) => set({ endDay: e.target.value })} />
              </div>
            </div>
          ) : (
            <div className="grid grid-cols-2 gap-3">
              <div className="space-y-1.5">
                <Label htmlFor="event-starts">Starts</Label>
                <Input id="event-starts" type="datetime-local" value={form.startsAt} onChange={(e) => set({ startsAt: e.target.value })} />
              </div>
              <div className="space-y-1.5">
                <Label htmlFor="event-ends">Ends</Label>
                <Input id="event-ends" type="datetime-local" value={form.endsAt} onChange={(e) => set({ endsAt: e.target.value })} />
              </div>
            </div>
          )}
          <div className="space-y-1.5">
            <Label htmlFor="event-location">Location (optional)</Label>
            <Input id="event-location" value={form.location} onChange={(e) => set({ location: e.target.value })} />
          </div>
          <div className="space-y-1.5">
            <span className="text-sm font-medium text-foreground">Colour</span>
            <div className="flex flex-wrap gap-2">
              {EVENT_COLOURS.map((colour) => (
                <button
                  key={colour.value}
                  type="button"
                  title={colour.label}
                  aria-pressed={form.color === colour.value}
                  onClick={() => set({ color: colour.value })}
                  className={cn('h-7 w-7 rounded-full', form.color === colour.value && 'ring-2 ring-foreground ring-offset-2 ring-offset-background')}
                  style={{ background: colour.value }}
                />
              ))}
            </div>
          </div>
          <div className="space-y-1.5">
            <Label htmlFor="event-notes">Notes (optional)</Label>
            <textarea
              id="event-notes"
              placeholder="Any extra details..."
              value={form.notes}
              onChange={(e) => set({ notes: e.target.value })}
              className="min-h-20 w-full rounded-lg border border-border bg-input px-3 py-2 text-sm text-foreground"
            />
          </div>
          {error ? <p className="rounded-lg border border-red-500/40 bg-red-500/10 px-3 py-2 text-sm text-red-500">{error}</p> : null}
        </div>
        <DialogFooter className="gap-2 sm:justify-between">
          {event ? (
            <Button type="button" variant="ghost" className="text-red-500" onClick={() => void remove()}>
              Delete
            </Button>
          ) : (
            <span />
          )}
          <Button type="button" disabled={!form.title.trim() || saving} onClick={() => void save()}>
            {saving ? 'Saving...' : event ? 'Save' : 'Add event'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
