// Adjusting the stock of one item: a reason, a count per variant, and one logged movement per changed row
// recording the change on-hand really took.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../app/toast/toastStore';
import { adjustmentDelta, applyAdjustment, stockAdjustReasons, variantsOf } from '../logic/stock';
import { entities, errorText, newId, type MerchItem, type MerchStock } from '../merchData';
import { Field, MerchDialog, selectClass } from '../shared/MerchDialog';

export function MerchAdjustStock({ tourId, item, stock, onClose, onSaved }: { tourId: string; item: MerchItem; stock: MerchStock[]; onClose: () => void; onSaved: () => void }) {
  const [reasonKey, setReasonKey] = useState<string>('restock');
  const reason = stockAdjustReasons.find((r) => r.key === reasonKey) ?? stockAdjustReasons[0];
  const variants = variantsOf(item);
  const keys = variants.length > 0 ? variants : [''];
  const mine = stock.filter((s) => s.item_id === item.id);
  const rowOf = (variant: string) => mine.find((s) => (s.variant ?? '') === variant) ?? (variants.length <= 1 ? mine[0] : undefined);
  const [typed, setTyped] = useState<Record<string, string>>({});
  const [signs, setSigns] = useState<Record<string, 1 | -1>>({});
  const [notes, setNotes] = useState('');
  const [saving, setSaving] = useState(false);
  const deltas = keys.map((key) => [key, adjustmentDelta(reason, typed[key] ?? '', signs[key] ?? 1)] as const);

  async function save() {
    setSaving(true);
    try {
      for (const [variant, delta] of deltas) {
        if (delta === 0) continue;
        let row = rowOf(variant);
        if (!row) {
          row = { id: newId(), tour_id: tourId, item_id: item.id, variant, starting_quantity: 0, quantity_on_hand: 0 };
          await entities.MerchStock.create({ ...row });
        }
        const result = applyAdjustment(row, delta, reason.key);
        await entities.MerchStock.update(row.id, { quantity_on_hand: result.quantity_on_hand, starting_quantity: result.starting_quantity });
        await entities.MerchStockMovement.create({
          id: newId(),
          item_id: item.id,
          variant,
          delta: result.applied,
          reason: reason.key,
          notes: notes.trim() || null,
        });
      }
      onSaved();
      toast({ title: 'Stock updated' });
      onClose();
    } catch (error) {
      toast({ title: 'Could not adjust stock', description: errorText(error), variant: 'destructive' });
    } finally {
      setSaving(false);
    }
  }

  return (
    <MerchDialog title={` Adjust stock · ${item.name ?? ''}`} onClose={onClose}>
      <div className="grid gap-3">
        <Field label="Reason" hint={reason.note}>
          <select aria-label="Reason" className={selectClass} value={reasonKey} onChange={(e) => setReasonKey(e.target.value)}>
            {stockAdjustReasons.map((r) => (
              <option key={r.key} value={r.key}>
                {r.label}
              </option>
            ))}
          </select>
        </Field>
        {keys.map((key) => {
          const row = rowOf(key);
          return (
            <div key={key} className="flex items-center gap-2">
              <div className="flex-1 text-sm">
                <div className="font-medium">{key || 'Default'}</div>
                <div className="text-xs text-muted-foreground">
                  {row ? `${row.quantity_on_hand ?? 0} on hand · of ${row.starting_quantity ?? 0}` : 'not tracked yet'}
                </div>
              </div>
              {reason.key === 'correction' ? (
                <Button variant="outline" size="sm" onClick={() => setSigns({ ...signs, [key]: (signs[key] ?? 1) === 1 ? -1 : 1 })}>
                  {(signs[key] ?? 1) === 1 ? '+' : '−'}
                </Button>
              ) : null}
              <Input
                aria-label={`Count ${key || 'Default'}`}
                className="w-24"
                type="number"
                placeholder="0"
                value={typed[key] ?? ''}
                onChange={(e) => setTyped({ ...typed, [key]: e.target.value })}
              />
            </div>
          );
        })}
        <Field label="Notes (optional)">
          <Input value={notes} onChange={(e) => setNotes(e.target.value)} placeholder="e.g. couriered 20 more LPs from label" />
        </Field>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={saving || deltas.every(([, d]) => d === 0)} onClick={() => void save()}>
            Save adjustment
          </Button>
        </div>
      </div>
    </MerchDialog>
  );
}
