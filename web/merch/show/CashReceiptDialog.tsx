// Issuing a cash receipt: a customer's cash sale, or a signed cash payment to a merch seller, which also
// books the seller's expense in pounds at the show-date rate.
import { useRef, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../app/toast/toastStore';
import { parseDecimal } from '../../budget/money';
import { Core } from '../../backend/integrations/core';
import { runExport, savePdf } from '../../documents/exports';
import { fetchFxRate, localDay } from '../../scenarios/exchangeRates';
import { MERCH_CURRENCIES } from '../logic/currencies';
import { sellerPaymentExpense } from '../logic/pushPlan';
import { entities, errorText, newId, type ShowDateRecord } from '../merchData';
import { Field, MerchDialog, selectClass } from '../shared/MerchDialog';
import { printReceipt } from './printReceipt';
import type { MerchCashReceipt } from './showData';
import { SignaturePad, type SignaturePadHandle } from './SignaturePad';

type ReceiptType = 'customer_sale' | 'seller_payment';

async function storedSignature(blob: Blob, prefix: string): Promise<string> {
  const file = new File([blob], `${prefix}-${Date.now()}.png`, { type: 'image/png' });
  const answer = (await Core.UploadFile({ file })) as { file_url?: string; url?: string };
  const url = answer.file_url ?? answer.url;
  if (!url) throw new Error('Upload returned no URL');
  return url;
}

const dataUrl = (blob: Blob) =>
  new Promise<string>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });

export function CashReceiptDialog({
  type,
  tour,
  date,
  onClose,
  onSaved,
}: {
  type: ReceiptType;
  tour: { id: string; name?: string | null; artist_id?: string | null; artist_name?: string | null };
  date: ShowDateRecord;
  onClose: () => void;
  onSaved: () => void;
}) {
  const seller = type === 'seller_payment';
  const [name, setName] = useState('');
  const [contact, setContact] = useState('');
  const [currency, setCurrency] = useState('GBP');
  const [amount, setAmount] = useState('');
  const [description, setDescription] = useState(seller ? 'Merch seller payment' : 'Merchandise');
  const [saving, setSaving] = useState(false);
  const issuerPad = useRef<SignaturePadHandle>(null);
  const sellerPad = useRef<SignaturePadHandle>(null);

  async function save() {
    const value = parseDecimal(amount);
    if (!value || !value.isPositive()) return toast({ title: 'Enter an amount', variant: 'destructive' });
    let issuer: Blob | null = null;
    let recipient: Blob | null = null;
    if (seller) {
      if (!name.trim()) return toast({ title: 'Seller name is required', variant: 'destructive' });
      issuer = (await issuerPad.current?.toPng()) ?? null;
      if (!issuer) return toast({ title: 'TM signature is required', variant: 'destructive' });
      recipient = (await sellerPad.current?.toPng()) ?? null;
      if (!recipient) return toast({ title: 'Seller signature is required', variant: 'destructive' });
    }
    setSaving(true);
    const receiptId = newId();
    let record: MerchCashReceipt;
    try {
      const issuerUrl = issuer ? await storedSignature(issuer, 'tm-sig') : null;
      const recipientUrl = recipient ? await storedSignature(recipient, 'seller-sig') : null;
      record = {
        id: receiptId,
        receipt_type: type,
        recipient_name: name.trim() || null,
        recipient_contact: contact.trim() || null,
        amount: value.toNumber(),
        currency,
        description: description.trim() || null,
        issuer_signature_url: issuerUrl,
        recipient_signature_url: recipientUrl,
        issued_at: new Date().toISOString(),
      };
      await entities.MerchCashReceipt.create({ ...record, tour_date_id: date.id });
    } catch (error) {
      setSaving(false);
      return toast({ title: 'Could not save receipt', description: errorText(error), variant: 'destructive' });
    }
    if (seller) {
      try {
        const rate = currency === 'GBP' ? 1 : ((await fetchFxRate(currency, 'GBP', date.date ?? null).catch(() => null))?.rate ?? null);
        const expenseId = newId();
        await entities.Expense.create({
          id: expenseId,
          ...sellerPaymentExpense({
            tourId: tour.id,
            receiptId,
            sellerName: name,
            venueName: date.venue_name ?? null,
            amount: value,
            currency,
            rate,
            date: date.date || localDay(new Date()),
          }),
        });
        await entities.MerchCashReceipt.update(receiptId, { budget_entry_id: expenseId });
      } catch (error) {
        toast({ title: 'Receipt saved but Expense entry failed', description: errorText(error), variant: 'destructive' });
      }
    }
    try {
      const signatures = { issuer: issuer ? await dataUrl(issuer) : null, recipient: recipient ? await dataUrl(recipient) : null };
      await runExport('Generating PDF...', () => printReceipt(record, { tour, date }, savePdf, signatures));
    } catch (error) {
      toast({ title: 'Receipt saved but PDF export failed', description: errorText(error), variant: 'destructive' });
    }
    onSaved();
    toast({ title: seller ? 'Payment recorded + receipt generated' : 'Receipt issued' });
    setSaving(false);
    onClose();
  }

  return (
    <MerchDialog title={seller ? 'Seller cash payment' : 'Cash receipt to customer'} onClose={onClose} wide={seller}>
      <div className="grid gap-3">
        <Field label={seller ? 'Seller name' : 'Customer name (optional)'}>
          <Input aria-label={seller ? 'Seller name' : 'Customer name'} value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        {seller ? (
          <Field label="Contact (optional)">
            <Input value={contact} onChange={(e) => setContact(e.target.value)} />
          </Field>
        ) : null}
        <Field label="Amount">
          <div className="flex gap-2">
            <select aria-label="Currency" className={selectClass} value={currency} onChange={(e) => setCurrency(e.target.value)}>
              {MERCH_CURRENCIES.map((c) => (
                <option key={c}>{c}</option>
              ))}
            </select>
            <Input aria-label="Amount" type="number" step={0.01} value={amount} onChange={(e) => setAmount(e.target.value)} />
          </div>
        </Field>
        <Field label="Description">
          <Input aria-label="Description" value={description} onChange={(e) => setDescription(e.target.value)} />
        </Field>
        {seller ? (
          <div className="grid gap-3 sm:grid-cols-2">
            <SignaturePad ref={issuerPad} label="Issued by (TM / tour) signature" />
            <SignaturePad ref={sellerPad} label="Seller signature" />
          </div>
        ) : null}
        <Button className="justify-self-end" disabled={saving} onClick={() => void save()}>
          {saving ? ' Saving…' : seller ? 'Save + generate PDF' : 'Issue receipt'}
        </Button>
      </div>
    </MerchDialog>
  );
}
