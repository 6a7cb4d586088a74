// "Apply Day-Sheet Template": appends a template's items to this show's schedule or to every show in a range.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { parseLocalDate } from '../../foundation/dateUtils';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { dayStore, scheduleStore } from '../share/sharingWiring';
import { useTourTemplates } from './DaySheetTemplatesDialog';
import { appliedMessage, countOf, daysInRange, scheduleItemsFromTemplate, templateItemsOf, type RangeDay } from './templateItems';

export interface ApplyTemplateDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  tourId: string;
  currentVenueId: string;
  currentVenueDate: string | null | undefined;
  currentVenueName: string | null | undefined;
}

function showDate(date: string | null | undefined): string {
  const parsed = date ? parseLocalDate(date) : undefined;
  return parsed && !Number.isNaN(parsed.getTime()) ? parsed.toLocaleDateString(undefined, { weekday: 'short', day: 'numeric', month: 'short', year: 'numeric' }) : '';
}

export function ApplyTemplateDialog({ open, onOpenChange, tourId, currentVenueId, currentVenueDate, currentVenueName }: ApplyTemplateDialogProps) {
  const queryClient = useQueryClient();
  const templates = useTourTemplates(tourId, open);
  const days = useQuery({
    queryKey: ['tourDates', tourId],
    queryFn: async () => (await dayStore.filter({ tour_id: tourId })) as unknown as RangeDay[],
    enabled: open,
  });
  const [templateId, setTemplateId] = useState<string | null>(null);
  const [target, setTarget] = useState<'this' | 'range'>('this');
  const [from, setFrom] = useState(currentVenueDate ?? '');
  const [to, setTo] = useState(currentVenueDate ?? '');
  const [working, setWorking] = useState(false);
  const [result, setResult] = useState<{ tone: 'success' | 'error'; text: string } | null>(null);

  useEffect(() => {
    if (!open) return;
    setTemplateId(null);
    setTarget('this');
    setFrom(currentVenueDate ?? '');
    setTo(currentVenueDate ?? '');
    setResult(null);
  }, [open, currentVenueDate]);

  const inRange = daysInRange(days.data ?? [], from, to);
  const targets = target === 'this' ? [currentVenueId] : inRange.map((day) => day.id);
  const chosen = (templates.data ?? []).find((template) => template.id === templateId);

  const apply = async () => {
    setResult(null);
    if (!chosen) return setResult({ tone: 'error', text: 'No template selected' });
    const items = templateItemsOf(chosen.template_data);
    if (items.length === 0) return setResult({ tone: 'error', text: 'Template has no items' });
    if (targets.length === 0) return setResult({ tone: 'error', text: 'No shows selected' });
    setWorking(true);
    try {
      const records = scheduleItemsFromTemplate(tourId, targets, items);
      for (const record of records) await scheduleStore.create(record);
      await queryClient.invalidateQueries({ queryKey: ['tourvaneSchedule'] });
      setResult({ tone: 'success', text: appliedMessage(records.length, targets.length) });
    } catch (error) {
      setResult({ tone: 'error', text: (error instanceof Error && error.message) || 'Apply failed' });
    } finally {
      setWorking(false);
    }
  };

  const buttonText = working ? 'Applying…' : chosen && targets.length > 0 ? 'Apply to ' + countOf(targets.length, 'show') : 'Apply Template';

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[90vh] max-w-xl overflow-y-auto">
        <DialogHeader>
          <DialogTitle>Apply Day-Sheet Template</DialogTitle>
          <DialogDescription>Pick a template and target — items are appended to the show's existing schedule.</DialogDescription>
        </DialogHeader>
        <fieldset className="space-y-2">
          <legend className="text-sm font-medium text-foreground">Template</legend>
          {(templates.data ?? []).length === 0 ? (
            <p className="text-sm text-muted-foreground">
              No templates saved on this tour yet. Open <strong className="text-foreground">Manage Templates</strong> to create one.
            </p>
          ) : (
            (templates.data ?? []).map((template) => (
              <label key={template.id} className="flex items-start gap-2 rounded-lg border border-border p-2 text-sm text-foreground">
                <input type="radio" name="template" className="mt-1" checked={templateId === template.id} onChange={() => setTemplateId(template.id)} />
                <span>
                  {String(template.name ?? '')}
                  {template.description ? <span className="block text-xs text-muted-foreground">{String(template.description)}</span> : null}
                  <span className="block text-xs text-muted-foreground">{countOf(templateItemsOf(template.template_data).length, 'item')}</span>
                </span>
              </label>
            ))
          )}
        </fieldset>
        <fieldset className="space-y-2">
          <legend className="text-sm font-medium text-foreground">Apply to</legend>
          <label className="flex items-start gap-2 text-sm text-foreground">
            <input type="radio" name="target" className="mt-1" checked={target === 'this'} onChange={() => setTarget('this')} />
            <span>
              This show
              <span className="block text-xs text-muted-foreground">
                {(currentVenueName || 'Current show') + (currentVenueDate ? ' · ' + showDate(currentVenueDate) : '')}
              </span>
            </span>
          </label>
          <label className="flex items-start gap-2 text-sm text-foreground">
            <input type="radio" name="target" className="mt-1" checked={target === 'range'} onChange={() => setTarget('range')} />
            <span>
              Show range
              <span className="block text-xs text-muted-foreground">Apply to every show in a date range on this tour</span>
            </span>
          </label>
          {target === 'range' ? (
            <div className="space-y-2 pl-6">
              <div className="flex gap-2">
                <label className="text-xs text-muted-foreground">
                  From
                  <Input type="date" aria-label="From" value={from} onChange={(e) => setFrom(e.target.value)} />
                </label>
                <label className="text-xs text-muted-foreground">
                  To
                  <Input type="date" aria-label="To" value={to} onChange={(e) => setTo(e.target.value)} />
                </label>
              </div>
              <p className="text-xs font-medium text-foreground">{countOf(inRange.length, 'show')} in range</p>
              <ul className="text-xs text-muted-foreground">
                {inRange.slice(0, 6).map((day) => (
                  <li key={day.id}>
                    {showDate(day.date)} — {day.name || day.city || 'Untitled'}
                  </li>
                ))}
                {inRange.length > 6 ? <li>…and {inRange.length - 6} more</li> : null}
              </ul>
            </div>
          ) : null}
        </fieldset>
        {result ? (
          <p role="status" className={`text-sm ${result.tone === 'success' ? 'text-green-400 light:text-green-600' : 'text-destructive'}`}>
            {result.text}
          </p>
        ) : null}
        <DialogFooter>
          <Button variant="secondary" onClick={() => onOpenChange(false)}>
            {result?.tone === 'success' ? 'Close' : 'Cancel'}
          </Button>
          <Button disabled={working || !chosen || targets.length === 0} onClick={() => void apply()}>
            {buttonText}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
