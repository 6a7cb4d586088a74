// The night's deductions: a venue concession, a seller's fee, and the tour's card-processor fee.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../app/toast/toastStore';
import { parseDecimal } from '../../budget/money';
import { MERCH_CURRENCIES } from '../logic/currencies';
import { entities, errorText, newId } from '../merchData';
import { Field, MerchDialog, selectClass } from '../shared/MerchDialog';
import type { MerchConcession, MerchSellerFee } from './showData';

const decimalOrZero = (text: string) => (parseDecimal(text) ?? parseDecimal(0)!).toNumber();

function CurrencyAmount({ label, currency, amount, onCurrency, onAmount }: { label: string; currency: string; amount: string; onCurrency: (c: string) => void; onAmount: (a: string) => void }) {
  return (
    <Field label={label}>
      <div className="flex gap-2">
        <select aria-label={`${label} currency`} className={selectClass} value={currency} onChange={(e) => onCurrency(e.target.value)}>
          {MERCH_CURRENCIES.map((c) => (
            <option key={c}>{c}</option>
          ))}
        </select>
        <Input aria-label={label} type="number" step={0.01} value={amount} onChange={(e) => onAmount(e.target.value)} />
      </div>
    </Field>
  );
}

export function ConcessionDialog({ dateId, concession, onClose, onSaved }: { dateId: string; concession: MerchConcession | null; onClose: () => void; onSaved: () => void }) {
  const [structure, setStructure] = useState(concession?.structure ?? 'percentage');
  const [value, setValue] = useState(String(concession?.percentage ?? concession?.flat_amount ?? concession?.per_item_amount ?? ''));
  const [currency, setCurrency] = useState(concession?.flat_currency ?? concession?.per_item_currency ?? 'GBP');
  const [notes, setNotes] = useState(concession?.notes ?? '');
  const [saving, setSaving] = useState(false);

  async function save() {
    setSaving(true);
    const number = decimalOrZero(value);
    const record = {
      tour_date_id: dateId,
      structure,
      percentage: structure === 'percentage' ? number : null,
      flat_amount: structure === 'flat' ? number : null,
      flat_currency: structure === 'flat' ? currency : null,
      per_item_amount: structure === 'per_item' ? number : null,
      per_item_currency: structure === 'per_item' ? currency : null,
      notes: notes.trim() || null,
    };
    try {
      if (concession) await entities.MerchConcession.update(concession.id, record);
      else await entities.MerchConcession.create({ id: newId(), ...record });
      onSaved();
      toast({ title: concession ? 'Concession updated' : 'Concession added' });
      onClose();
    } catch (error) {
      toast({ title: 'Could not save concession', description: errorText(error), variant: 'destructive' });
    } finally {
      setSaving(false);
    }
  }

  return (
    <MerchDialog title={concession ? 'Edit concession' : 'Venue concession'} onClose={onClose}>
      <div className="grid gap-3">
        <Field label="Structure">
          <select aria-label="Structure" className={selectClass} value={structure} onChange={(e) => setStructure(e.target.value)}>
            <option value="percentage">% of gross</option>
            <option value="flat">Flat amount</option>
            <option value="per_item">Per item</option>
          </select>
        </Field>
        {structure === 'percentage' ? (
          <Field label="Percentage of gross" hint="Applied to each currency's gross separately — GBP cut on GBP sales, EUR cut on EUR sales.">
            <Input aria-label="Percentage of gross" type="number" step={0.01} value={value} onChange={(e) => setValue(e.target.value)} />
          </Field>
        ) : (
          <CurrencyAmount label={structure === 'flat' ? 'Flat amount per show' : 'Amount per item sold'} currency={currency} amount={value} onCurrency={setCurrency} onAmount={setValue} />
        )}
        {structure === 'per_item' ? <p className="text-xs text-muted-foreground">Multiplied by total units sold tonight, regardless of item.</p> : null}
        <Field label="Notes (optional)">
          <Input value={notes} onChange={(e) => setNotes(e.target.value)} placeholder="e.g. venue takes cut off top before fees" />
        </Field>
        <Button className="justify-self-end" disabled={saving} onClick={() => void save()}>
          {saving ? ' Saving…' : concession ? 'Save changes' : 'Add concession'}
        </Button>
      </div>
    </MerchDialog>
  );
}

export function SellerFeeDialog({ dateId, fee, onClose, onSaved }: { dateId: string; fee: MerchSellerFee | null; onClose: () => void; onSaved: () => void }) {
  const [name, setName] = useState(fee?.seller_name ?? '');
  const [contact, setContact] = useState(fee?.seller_contact ?? '');
  const [currency, setCurrency] = useState(fee?.flat_currency ?? 'GBP');
  const [flat, setFlat] = useState(fee?.flat_amount === null || fee?.flat_amount === undefined ? '' : String(fee.flat_amount));
  const [pct, setPct] = useState(fee?.percentage === null || fee?.percentage === undefined ? '' : String(fee.percentage));
  const [notes, setNotes] = useState(fee?.notes ?? '');

  async function save() {
    if (!name.trim()) return toast({ title: 'Seller name is required', variant: 'destructive' });
    const record = {
      tour_date_id: dateId,
      seller_name: name.trim(),
      seller_contact: contact.trim() || null,
      flat_amount: flat.trim() ? decimalOrZero(flat) : null,
      flat_currency: flat.trim() ? currency : null,
      percentage: pct.trim() ? decimalOrZero(pct) : null,
      notes: notes.trim() || null,
    };
    try {
      if (fee) await entities.MerchSellerFee.update(fee.id, record);
      else await entities.MerchSellerFee.create({ id: newId(), ...record });
      onSaved();
      toast({ title: fee ? 'Seller fee updated' : 'Seller added' });
      onClose();
    } catch (error) {
      toast({ title: 'Could not save seller fee', description: errorText(error), variant: 'destructive' });
    }
  }

  return (
    <MerchDialog title={fee ? 'Edit seller fee' : 'Seller fee'} onClose={onClose}>
      <div className="grid gap-3">
        <Field label="Seller name">
          <Input aria-label="Seller name" value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field label="Contact (optional)">
          <Input value={contact} onChange={(e) => setContact(e.target.value)} placeholder="phone / email" />
        </Field>
        <p className="text-sm font-medium">Fee — enter either or both</p>
        <CurrencyAmount label="Flat payment" currency={currency} amount={flat} onCurrency={setCurrency} onAmount={setFlat} />
        <Field label="% commission on gross" hint="Applied per currency on gross — same rule as venue cut.">
          <Input aria-label="% commission on gross" type="number" step={0.01} value={pct} onChange={(e) => setPct(e.target.value)} />
        </Field>
        <Field label="Notes (optional)">
          <Input value={notes} onChange={(e) => setNotes(e.target.value)} placeholder="e.g. cash-only / paid at end of night" />
        </Field>
        <Button className="justify-self-end" disabled={!name.trim()} onClick={() => void save()}>
          {fee ? 'Save changes' : 'Add seller'}
        </Button>
      </div>
    </MerchDialog>
  );
}

const PROCESSORS = ['SumUp', 'Zettle', 'Square', 'Stripe', 'Other'];

export function CardProcessorFeeDialog({
  tour,
  onClose,
  onSaved,
}: {
  tour: { id: string; card_processor_name?: string | null; card_processor_fee_percentage?: number | null };
  onClose: () => void;
  onSaved: () => void;
}) {
  const [name, setName] = useState(tour.card_processor_name ?? '');
  const [pct, setPct] = useState(tour.card_processor_fee_percentage === null || tour.card_processor_fee_percentage === undefined ? '' : String(tour.card_processor_fee_percentage));

  async function save() {
    try {
      await entities.Tour.update(tour.id, {
        card_processor_name: name.trim() || null,
        card_processor_fee_percentage: pct.trim() === '' ? null : decimalOrZero(pct),
      });
      onSaved();
      toast({ title: 'Card fee saved' });
      onClose();
    } catch (error) {
      toast({ title: 'Could not save', description: errorText(error), variant: 'destructive' });
    }
  }

  return (
    <MerchDialog title="Card processor fee" description="Applied to every card sale across this tour, per currency. Leave blank to disable." onClose={onClose}>
      <div className="grid gap-3">
        <Field label="Processor">
          <select aria-label="Processor" className={selectClass} value={name} onChange={(e) => setName(e.target.value)}>
            <option value="">— pick —</option>
            {PROCESSORS.map((p) => (
              <option key={p}>{p}</option>
            ))}
          </select>
        </Field>
        <Field label="Fee per transaction" hint="Typical rates: SumUp UK 1.69%, Zettle 1.75%, Square 1.75%, Stripe 1.5% + 20p.">
          <Input aria-label="Fee per transaction" type="number" step={0.01} value={pct} onChange={(e) => setPct(e.target.value)} />
        </Field>
        <Button className="justify-self-end" onClick={() => void save()}>
          Save
        </Button>
      </div>
    </MerchDialog>
  );
}
