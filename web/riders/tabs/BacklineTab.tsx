// Backline requirements grouped by category, with the dialog that adds or edits an item.
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent } from '../../foundation/ui/card';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { appClient } from '../../app/wiring/appClient';
import type { RiderBacklineRecord, RiderPackRecord } from '../../store/entityMap';
import { BACKLINE_LABELS, BUILT_IN_BACKLINE, PROVIDERS, customBacklineCategories, groupBackline, withBacklineCategory } from '../backlineGroups';
import { TabHeading, errorText } from '../riderParts';
import { useRefresh, useRiderBackline } from '../riderQueries';

const NEW_CATEGORY = '__new';
const selectClass = 'h-10 w-full rounded-md border border-border bg-surface px-3 text-sm text-foreground';

type Draft = { id?: string; category: string; item: string; qty: number; provided_by: string; notes: string };

function ItemDialog({ draft, categories, onClose, onSave }: { draft: Draft | null; categories: string[]; onClose: () => void; onSave: (d: Draft) => Promise<void> }) {
  const [value, setValue] = useState<Draft | null>(draft);
  const [creating, setCreating] = useState(false);
  const [newName, setNewName] = useState('');
  if (draft && value?.id !== draft.id && value === null) setValue(draft);
  const current = value ?? draft;
  if (!current) return null;
  const set = (next: Partial<Draft>) => setValue({ ...current, ...next });
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{(current.id ? 'Edit' : 'Add') + ' Backline Item'}</DialogTitle>
        </DialogHeader>
        <form
          className="flex flex-col gap-3"
          onSubmit={(e) => {
            e.preventDefault();
            if (current.item.trim()) void onSave(current);
          }}
        >
          <Label htmlFor="bl-category">Category</Label>
          {creating ? (
            <div className="flex gap-2">
              <Input autoFocus maxLength={40} placeholder="New category name (e.g. Percussion)" value={newName} onChange={(e) => setNewName(e.target.value)} />
              <Button
                type="button"
                onClick={() => {
                  if (newName.trim()) set({ category: newName.trim() });
                  setCreating(false);
                }}
              >
                OK
              </Button>
            </div>
          ) : (
            <select id="bl-category" className={selectClass} value={current.category} onChange={(e) => (e.target.value === NEW_CATEGORY ? setCreating(true) : set({ category: e.target.value }))}>
              {[...BUILT_IN_BACKLINE, ...categories, ...(categories.includes(current.category) || (BUILT_IN_BACKLINE as readonly string[]).includes(current.category) ? [] : [current.category])].map((c) => (
                <option key={c} value={c}>
                  {BACKLINE_LABELS[c] ?? c}
                </option>
              ))}
              <option value={NEW_CATEGORY}>+ Create new category…</option>
            </select>
          )}
          <Label htmlFor="bl-item">Item</Label>
          <Input id="bl-item" required placeholder="e.g. Shure SM58" value={current.item} onChange={(e) => set({ item: e.target.value })} />
          <Label htmlFor="bl-qty">Quantity</Label>
          <Input id="bl-qty" type="number" min={1} value={current.qty} onChange={(e) => set({ qty: Math.max(1, Number(e.target.value) || 1) })} />
          <Label htmlFor="bl-provider">Provided By</Label>
          <select id="bl-provider" className={selectClass} value={current.provided_by} onChange={(e) => set({ provided_by: e.target.value })}>
            {PROVIDERS.map((p) => (
              <option key={p.value} value={p.value}>
                {p.label}
              </option>
            ))}
          </select>
          <Label htmlFor="bl-notes">Notes</Label>
          <textarea
            id="bl-notes"
            className="min-h-20 rounded-md border border-border bg-surface px-3 py-2 text-sm"
            placeholder="Optional notes — Shift+Enter for a new line"
            value={current.notes}
            onChange={(e) => set({ notes: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !e.shiftKey) {
                e.preventDefault();
                if (current.item.trim()) void onSave(current);
              }
            }}
          />
          <DialogFooter>
            <Button type="button" variant="secondary" onClick={onClose}>
              Cancel
            </Button>
            <Button type="submit">{current.id ? 'Update Item' : 'Add Item'}</Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

export function BacklineTab({ pack, canEdit }: { pack: RiderPackRecord; canEdit: boolean }) {
  const backline = useRiderBackline(pack.id);
  const refresh = useRefresh();
  const [draft, setDraft] = useState<Draft | null>(null);
  const items = backline.data ?? [];
  const packCategories = Array.isArray(pack.custom_backline_categories) ? pack.custom_backline_categories : [];
  const categories = customBacklineCategories(packCategories, items);
  const groups = groupBackline(items, packCategories);

  const save = async (d: Draft) => {
    const fields = { category: d.category, item: d.item.trim(), qty: d.qty, provided_by: d.provided_by, notes: d.notes };
    if (d.id) await appClient.entities.RiderBackline.update(d.id, fields);
    else await appClient.entities.RiderBackline.create({ ...fields, rider_pack_id: pack.id });
    const withNew = withBacklineCategory(packCategories, d.category);
    if (withNew) {
      try {
        await appClient.entities.RiderPack.update(pack.id, { custom_backline_categories: withNew });
      } catch (error) {
        console.warn('[Backline] failed to persist category', errorText(error));
      }
    }
    setDraft(null);
    await refresh('riderBackline', 'riderPacks');
  };

  return (
    <Card>
      <CardContent className="flex flex-col gap-4 pt-6">
        <TabHeading
          title="Backline Requirements"
          actions={
            canEdit && (
              <Button size="sm" onClick={() => setDraft({ category: 'drums', item: '', qty: 1, provided_by: 'venue', notes: '' })}>
                <Plus className="h-4 w-4" /> Add Item
              </Button>
            )
          }
        />
        {groups.length === 0 && <p className="py-6 text-center text-sm text-muted-foreground">No backline items added yet</p>}
        {groups.map((group) => (
          <section key={group.category} className="flex flex-col gap-2">
            <h3 className="text-sm font-semibold uppercase tracking-wide text-muted-foreground">{group.category}</h3>
            <ul className="flex flex-col gap-2">
              {group.items.map((item: RiderBacklineRecord) => (
                <li key={item.id} className="flex items-start gap-3 rounded-md border border-border p-3">
                  <div className="flex-1">
                    <p className="font-medium">{(item.qty ?? 1) + 'x ' + (item.item ?? '')}</p>
                    <p className="text-xs text-muted-foreground">Provided by {PROVIDERS.find((p) => p.value === item.provided_by)?.label ?? item.provided_by ?? 'Venue'}</p>
                    {item.notes && <p className="whitespace-pre-line text-sm text-muted-foreground">{item.notes}</p>}
                  </div>
                  {canEdit && (
                    <>
                      <Button
                        variant="ghost"
                        size="icon"
                        aria-label={'Edit ' + item.item}
                        onClick={() => setDraft({ id: item.id, category: item.category ?? 'other', item: item.item ?? '', qty: Number(item.qty) || 1, provided_by: item.provided_by ?? 'venue', notes: item.notes ?? '' })}
                      >
                        <Pencil className="h-4 w-4" />
                      </Button>
                      <Button
                        variant="ghost"
                        size="icon"
                        aria-label={'Delete ' + item.item}
                        onClick={async () => {
                          await appClient.entities.RiderBackline.delete(item.id);
                          await refresh('riderBackline');
                        }}
                      >
                        <Trash2 className="h-4 w-4" />
                      </Button>
                    </>
                  )}
                </li>
              ))}
            </ul>
          </section>
        ))}
        {draft && <ItemDialog key={draft.id ?? 'new'} draft={draft} categories={categories} onClose={() => setDraft(null)} onSave={save} />}
      </CardContent>
    </Card>
  );
}
