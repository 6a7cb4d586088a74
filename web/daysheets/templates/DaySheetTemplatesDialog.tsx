// "Day-Sheet Templates": the tour's reusable schedules, listed, created, edited, duplicated and deleted.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Plus, X } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { DAY_OFFSETS, SCHEDULE_ITEM_TYPES, TRAVEL_SUB_TYPES } from '../schedule/scheduleItemTypes';
import { templateStore } from '../share/sharingWiring';
import { countOf, normaliseTemplateItems, templateItemsOf, templateSavable, type DraftTemplateItem } from './templateItems';

export interface DaySheetTemplatesDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  tourId: string;
  currentUser: { id: string } | null;
}

type Template = Record<string, unknown> & { id: string };
interface Draft {
  id: string | null;
  name: string;
  description: string;
  items: DraftTemplateItem[];
}

const emptyItem = (): DraftTemplateItem => ({ title: '', start_time: '', end_time: '', description: '', item_type: 'general', travel_sub_type: null, date_offset: 'day_of' });
const emptyDraft = (): Draft => ({ id: null, name: '', description: '', items: [emptyItem()] });
const field = 'block h-9 w-full rounded-lg border border-border bg-surface-raised px-2 text-sm text-foreground';

export function useTourTemplates(tourId: string, enabled: boolean) {
  return useQuery({
    queryKey: ['tourvaneDaySheetTemplates', tourId],
    queryFn: async () => (await templateStore.filter({ tour_id: tourId })) as Template[],
    staleTime: 30_000,
    enabled,
  });
}

export function DaySheetTemplatesDialog({ open, onOpenChange, tourId, currentUser }: DaySheetTemplatesDialogProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const templates = useTourTemplates(tourId, open);
  const [tab, setTab] = useState<'list' | 'edit'>('list');
  const [draft, setDraft] = useState<Draft>(emptyDraft);
  const [saving, setSaving] = useState(false);

  const reset = () => {
    setTab('list');
    setDraft(emptyDraft());
  };
  const edit = (template: Template | null, copy = false) => {
    setDraft(
      template
        ? {
            id: copy ? null : template.id,
            name: copy ? String(template.name || 'Untitled') + ' (copy)' : String(template.name ?? ''),
            description: String(template.description ?? ''),
            items: templateItemsOf(template.template_data),
          }
        : emptyDraft(),
    );
    setTab('edit');
  };
  const setItem = (index: number, changes: DraftTemplateItem) =>
    setDraft((current) => ({ ...current, items: current.items.map((item, i) => (i === index ? { ...item, ...changes } : item)) }));

  const save = async () => {
    setSaving(true);
    try {
      const record = {
        tour_id: tourId,
        name: draft.name.trim(),
        description: draft.description.trim() || null,
        template_data: { items: normaliseTemplateItems(draft.items) },
      };
      if (draft.id) await templateStore.update(draft.id, record);
      else await templateStore.create({ ...record, created_by: currentUser?.id ?? null });
      await queryClient.invalidateQueries({ queryKey: ['tourvaneDaySheetTemplates', tourId] });
      reset();
    } finally {
      setSaving(false);
    }
  };

  const remove = async (template: Template) => {
    const yes = await confirm({ title: 'Delete Template', message: `Delete "${String(template.name ?? '')}"? This can't be undone.`, confirmText: 'Delete', cancelText: 'Cancel', destructive: true });
    if (!yes) return;
    await templateStore.delete(template.id);
    await queryClient.invalidateQueries({ queryKey: ['tourvaneDaySheetTemplates', tourId] });
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) reset();
        onOpenChange(next);
      }}
    >
      <DialogContent className="max-h-[90vh] max-w-2xl overflow-y-auto">
        <DialogHeader>
          <DialogTitle>Day-Sheet Templates</DialogTitle>
          <DialogDescription>Reusable schedules you can apply to any show on this tour.</DialogDescription>
        </DialogHeader>
        <div role="tablist" className="flex gap-1 rounded-lg bg-surface-raised p-1 text-sm">
          <button type="button" role="tab" aria-selected={tab === 'list'} className={`flex-1 rounded-md px-3 py-1.5 ${tab === 'list' ? 'bg-surface font-medium text-foreground shadow' : 'text-muted-foreground'}`} onClick={reset}>
            My Templates
          </button>
          <button type="button" role="tab" aria-selected={tab === 'edit'} className={`flex-1 rounded-md px-3 py-1.5 ${tab === 'edit' ? 'bg-surface font-medium text-foreground shadow' : 'text-muted-foreground'}`} onClick={() => setTab('edit')}>
            {draft.id ? 'Edit Template' : 'Create Template'}
          </button>
        </div>

        {tab === 'list' ? (
          <div className="space-y-3">
            <Button size="sm" onClick={() => edit(null)}>
              <Plus className="h-4 w-4" /> New Template
            </Button>
            {templates.isPending ? (
              <p className="text-sm text-muted-foreground">Loading templates…</p>
            ) : (templates.data ?? []).length === 0 ? (
              <p className="text-sm text-muted-foreground">No templates yet. Create one to save a recurring day-sheet schedule.</p>
            ) : (
              (templates.data ?? []).map((template) => (
                <div key={template.id} data-testid="template-card" className="flex items-start justify-between gap-3 rounded-lg border border-border p-3">
                  <div className="min-w-0">
                    <p className="font-medium text-foreground">{String(template.name ?? '')}</p>
                    {template.description ? <p className="text-sm text-muted-foreground">{String(template.description)}</p> : null}
                    <p className="text-xs text-muted-foreground">{countOf(templateItemsOf(template.template_data).length, 'item')}</p>
                  </div>
                  <div className="flex shrink-0 gap-1">
                    <Button size="sm" variant="secondary" onClick={() => edit(template)}>
                      Edit
                    </Button>
                    <Button size="sm" variant="secondary" onClick={() => edit(template, true)}>
                      Duplicate
                    </Button>
                    <Button size="sm" variant="ghost" onClick={() => void remove(template)}>
                      Delete
                    </Button>
                  </div>
                </div>
              ))
            )}
          </div>
        ) : (
          <div className="space-y-3">
            <label className="block space-y-1 text-sm font-medium text-foreground">
              Template Name *
              <Input aria-label="Template Name" placeholder="e.g. Festival day, Theatre tour day" value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
            </label>
            <label className="block space-y-1 text-sm font-medium text-foreground">
              Description
              <Input aria-label="Template description" placeholder="Optional — when to use this template" value={draft.description} onChange={(e) => setDraft({ ...draft, description: e.target.value })} />
            </label>
            <div className="flex items-center justify-between">
              <p className="text-sm font-medium text-foreground">Schedule Items</p>
              <Button size="sm" variant="secondary" onClick={() => setDraft({ ...draft, items: [...draft.items, emptyItem()] })}>
                <Plus className="h-4 w-4" /> Add Item
              </Button>
            </div>
            {draft.items.map((item, index) => (
              <div key={index} data-testid="template-item" className="grid gap-2 rounded-lg border border-border p-3 sm:grid-cols-6">
                <label className="text-xs text-muted-foreground sm:col-span-3">
                  Title
                  <Input aria-label="Title" value={item.title ?? ''} onChange={(e) => setItem(index, { title: e.target.value })} />
                </label>
                <label className="text-xs text-muted-foreground sm:col-span-2">
                  Type
                  <select aria-label="Type" className={field} value={item.item_type ?? 'general'} onChange={(e) => setItem(index, { item_type: e.target.value })}>
                    {SCHEDULE_ITEM_TYPES.map((type) => (
                      <option key={type.key} value={type.key}>
                        {type.label}
                      </option>
                    ))}
                  </select>
                </label>
                <div className="flex items-end justify-end">
                  <Button size="sm" variant="ghost" aria-label="Remove item" title="Remove item" onClick={() => setDraft({ ...draft, items: draft.items.filter((_, i) => i !== index) })}>
                    <X className="h-4 w-4" />
                  </Button>
                </div>
                {item.item_type === 'travel' ? (
                  <label className="text-xs text-muted-foreground sm:col-span-6">
                    Travel Type
                    <select aria-label="Travel Type" className={field} value={item.travel_sub_type ?? ''} onChange={(e) => setItem(index, { travel_sub_type: e.target.value || null })}>
                      <option value="">Select travel type…</option>
                      {TRAVEL_SUB_TYPES.map((sub) => (
                        <option key={sub.value} value={sub.value}>
                          {sub.label}
                        </option>
                      ))}
                    </select>
                  </label>
                ) : null}
                <label className="text-xs text-muted-foreground sm:col-span-2">
                  Start *
                  <Input type="time" aria-label="Start" value={item.start_time ?? ''} onChange={(e) => setItem(index, { start_time: e.target.value })} />
                </label>
                <label className="text-xs text-muted-foreground sm:col-span-2">
                  End
                  <Input type="time" aria-label="End" value={item.end_time ?? ''} onChange={(e) => setItem(index, { end_time: e.target.value })} />
                </label>
                <label className="text-xs text-muted-foreground sm:col-span-2">
                  Day
                  <select aria-label="Day" className={field} value={item.date_offset ?? 'day_of'} onChange={(e) => setItem(index, { date_offset: e.target.value })}>
                    {DAY_OFFSETS.map((offset) => (
                      <option key={offset.value} value={offset.value}>
                        {offset.label}
                      </option>
                    ))}
                  </select>
                </label>
                <label className="text-xs text-muted-foreground sm:col-span-6">
                  Description
                  <Input aria-label="Item description" placeholder="Optional notes" value={item.description ?? ''} onChange={(e) => setItem(index, { description: e.target.value })} />
                </label>
              </div>
            ))}
            <div className="flex justify-end gap-2">
              <Button variant="secondary" onClick={reset}>
                Cancel
              </Button>
              <Button disabled={saving || !templateSavable(draft.name, draft.items)} onClick={() => void save()}>
                {saving ? 'Saving…' : draft.id ? 'Update Template' : 'Save Template'}
              </Button>
            </div>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}
