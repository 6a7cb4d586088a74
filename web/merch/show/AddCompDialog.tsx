// Logging a complimentary item: stock goes down, no sale is recorded.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../app/toast/toastStore';
import { variantsOf } from '../logic/stock';
import { entities, errorText, moveStock, newId, type MerchItem, type MerchStock } from '../merchData';
import { ItemSelect } from '../shared/ItemSelect';
import { Field, MerchDialog, selectClass } from '../shared/MerchDialog';

export function AddCompDialog({ dateId, items, stock, onClose, onSaved }: { dateId: string; items: MerchItem[]; stock: MerchStock[]; onClose: () => void; onSaved: () => void }) {
  const [itemId, setItemId] = useState('');
  const [variant, setVariant] = useState('');
  const [quantity, setQuantity] = useState('1');
  const [notes, setNotes] = useState('');
  const item = items.find((i) => i.id === itemId) ?? null;

  async function save() {
    if (!item) return toast({ title: 'Pick an item', variant: 'destructive' });
    const q = Number(quantity);
    if (!Number.isInteger(q) || q < 1) return toast({ title: 'Quantity must be at least 1', variant: 'destructive' });
    try {
      await entities.MerchStockMovement.create({ id: newId(), item_id: item.id, variant, delta: -q, reason: 'comp', tour_date_id: dateId, sale_id: null, notes: notes.trim() || null });
      await moveStock(stock, item.id, variant, -q);
      onSaved();
      toast({ title: 'Comp logged' });
      onClose();
    } catch (error) {
      toast({ title: 'Could not log comp', description: errorText(error), variant: 'destructive' });
    }
  }

  return (
    <MerchDialog title="Add comp" description="Complimentary item — stock goes down, no sale is recorded." onClose={onClose}>
      <div className="grid gap-3">
        <Field label="Item">
          <ItemSelect items={items} value={itemId} placeholder="Pick an item" onChange={(nextId) => (setItemId(nextId), setVariant(''))} />
        </Field>
        {variantsOf(item).length > 0 ? (
          <Field label="Variant">
            <select aria-label="Variant" className={selectClass} value={variant} onChange={(e) => setVariant(e.target.value)}>
              <option value="">Pick a variant</option>
              {variantsOf(item).map((v) => (
                <option key={v}>{v}</option>
              ))}
            </select>
          </Field>
        ) : null}
        <Field label="Quantity">
          <Input aria-label="Quantity" type="number" min={1} value={quantity} onChange={(e) => setQuantity(e.target.value)} />
        </Field>
        <Field label="Recipient / reason (optional)">
          <Input aria-label="Recipient / reason" value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
        <Button className="justify-self-end" onClick={() => void save()}>
          Log comp
        </Button>
      </div>
    </MerchDialog>
  );
}
