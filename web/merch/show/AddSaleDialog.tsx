// Recording a sale by hand: the price fills in from the item's price for the variant and currency.
import { useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../app/toast/toastStore';
import { MERCH_CURRENCIES } from '../logic/currencies';
import { variantsOf } from '../logic/stock';
import { errorText, newId, type MerchItem, type MerchPrice } from '../merchData';
import { ItemSelect } from '../shared/ItemSelect';
import { Field, MerchDialog, selectClass } from '../shared/MerchDialog';
import { recordSale, type SaleStore } from './saleActions';

export function AddSaleDialog({ dateId, items, prices, store, onClose, onSaved }: { dateId: string; items: MerchItem[]; prices: MerchPrice[]; store: SaleStore; onClose: () => void; onSaved: () => void }) {
  const [itemId, setItemId] = useState('');
  const [variant, setVariant] = useState('');
  const [quantity, setQuantity] = useState('1');
  const [payment, setPayment] = useState<'cash' | 'card'>('cash');
  const [currency, setCurrency] = useState('GBP');
  const [amount, setAmount] = useState('');
  const [saving, setSaving] = useState(false);
  const item = items.find((i) => i.id === itemId) ?? null;
  const variants = variantsOf(item);

  /** The item's price for the variant and currency, else its default price there; with neither the amount stays. */
  function fillPrice(nextItemId: string, nextVariant: string, nextCurrency: string) {
    const mine = prices.filter((p) => p.item_id === nextItemId && p.currency === nextCurrency);
    const found = (nextVariant ? mine.find((p) => p.variant === nextVariant) : undefined) ?? mine.find((p) => !p.variant);
    if (found?.amount !== undefined && found.amount !== null) setAmount(String(found.amount));
  }

  // The prices may still be on their way when the dialog opens: fill the amount once they arrive, unless one was typed.
  useEffect(() => {
    if (itemId && amount === '') fillPrice(itemId, variant, currency);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [prices]);

  async function save() {
    if (!item) return toast({ title: 'Pick an item', variant: 'destructive' });
    const price = Number(amount);
    if (amount.trim() === '' || !Number.isFinite(price)) return toast({ title: 'Enter a unit price', variant: 'destructive' });
    const whole = Math.trunc(Number(quantity));
    setSaving(true);
    try {
      await recordSale(store, {
        id: newId(),
        tour_date_id: dateId,
        item_id: item.id,
        item_name_raw: item.name ?? '',
        variant: variant || null,
        quantity: Number.isFinite(whole) && whole >= 1 ? whole : 1,
        unit_price: price,
        currency,
        payment_method: payment,
        source: 'manual',
        upload_id: null,
        sold_at: new Date().toISOString(),
      });
      onSaved();
      toast({ title: 'Sale added' });
      onClose();
    } catch (error) {
      toast({ title: 'Could not add sale', description: errorText(error), variant: 'destructive' });
    } finally {
      setSaving(false);
    }
  }

  return (
    <MerchDialog title="Add a sale manually" onClose={onClose}>
      <div className="grid gap-3">
        <Field label="Item">
          <ItemSelect
            items={items}
            value={itemId}
            placeholder="— pick an item —"
            onChange={(nextId) => {
              setItemId(nextId);
              const next = items.find((i) => i.id === nextId);
              const kept = variantsOf(next).includes(variant) ? variant : '';
              setVariant(kept);
              fillPrice(nextId, kept, currency);
            }}
          />
        </Field>
        {variants.length > 0 ? (
          <Field label="Variant">
            <select aria-label="Variant" className={selectClass} value={variant} onChange={(e) => (setVariant(e.target.value), fillPrice(itemId, e.target.value, currency))}>
              <option value="">— pick a variant —</option>
              {variants.map((v) => (
                <option key={v}>{v}</option>
              ))}
            </select>
          </Field>
        ) : null}
        <div className="grid grid-cols-2 gap-3">
          <Field label="Quantity">
            <Input aria-label="Quantity" type="number" min={1} value={quantity} onChange={(e) => setQuantity(e.target.value)} />
          </Field>
          <Field label="Payment">
            <select aria-label="Payment" className={selectClass} value={payment} onChange={(e) => setPayment(e.target.value as 'cash' | 'card')}>
              <option value="cash">Cash</option>
              <option value="card">Card</option>
            </select>
          </Field>
        </div>
        <Field label="Unit price" hint="Auto-filled from the item's inventory price. Override here for odd deals.">
          <div className="flex gap-2">
            <select aria-label="Currency" className={selectClass} value={currency} onChange={(e) => (setCurrency(e.target.value), fillPrice(itemId, variant, e.target.value))}>
              {MERCH_CURRENCIES.map((c) => (
                <option key={c}>{c}</option>
              ))}
            </select>
            <Input aria-label="Unit price" type="number" step={0.01} value={amount} onChange={(e) => setAmount(e.target.value)} />
          </div>
        </Field>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={saving || !item || amount === ''} onClick={() => void save()}>
            {saving ? ' Saving…' : 'Add sale'}
          </Button>
        </div>
      </div>
    </MerchDialog>
  );
}
