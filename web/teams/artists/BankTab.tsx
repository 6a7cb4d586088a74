// Bank and invoicing details. Bank details are a record of their own on the backend, read only after the
// user has re-entered the password and never kept on the device; invoicing details sit on the artist.
import { Lock } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../foundation/ui/toaster';
import type { ArtistStore } from './artistStore';
import type { Artist, BankDetails, CurrentUser } from './artistTypes';
import { BILLING_CURRENCIES, bankRecordToSave, invoicingChanges, invoicingFormOf, type BankField, type InvoicingForm } from './bankForm';
import { Field, errorMessage, selectClass, textareaClass } from './fields';

const BANK_LABELS: ReadonlyArray<[BankField, string, string?]> = [
  ['bank_account_name', 'Account Name'],
  ['bank_sort_code', 'Sort Code', '00-00-00'],
  ['bank_account_number', 'Account Number'],
  ['bank_iban', 'IBAN'],
  ['bank_swift_bic', 'SWIFT / BIC'],
];

interface BankTabProps {
  store: ArtistStore;
  artist: Artist;
  user: CurrentUser;
  onArtistChanges: (changes: Partial<Artist>) => Promise<boolean>;
}

export function BankTab({ store, artist, user, onArtistChanges }: BankTabProps) {
  const [revealed, setRevealed] = useState(false);
  const [stored, setStored] = useState<BankDetails | null>(null);
  const [typed, setTyped] = useState<Partial<Record<BankField, string>>>({});
  const [invoicing, setInvoicing] = useState<InvoicingForm>(() => invoicingFormOf(artist));
  const [verifying, setVerifying] = useState(false);
  const [saving, setSaving] = useState(false);

  const bankValue = (field: BankField) => typed[field] ?? (revealed ? (stored?.[field] ?? '') : '');
  const setInvoicingField = (field: keyof InvoicingForm) => (event: { target: { value: string } }) =>
    setInvoicing((now) => ({ ...now, [field]: event.target.value }));

  async function reveal() {
    try {
      setStored(await store.bank.read(artist.id));
      setRevealed(true);
    } catch (error) {
      toast.error('Error', { description: errorMessage(error) || 'Could not read bank details.' });
    }
  }

  function hide() {
    setRevealed(false);
    setStored(null);
  }

  async function save() {
    setSaving(true);
    try {
      if (Object.keys(typed).length > 0) {
        // Fields not typed keep what the backend holds, also when they were never shown here.
        const current = revealed ? stored : await store.bank.read(artist.id);
        const saved = await store.bank.save(bankRecordToSave(current, typed, artist.id));
        setTyped({});
        if (revealed) setStored(saved);
      }
      if (await onArtistChanges(invoicingChanges(invoicing))) toast.success('Saved', { description: 'Bank details updated.' });
    } catch (error) {
      toast.error('Error', { description: errorMessage(error) || 'Failed to save bank details.' });
    } finally {
      setSaving(false);
    }
  }

  return (
    <div className="flex flex-col gap-5">
      <section className="flex flex-col gap-3 rounded-xl border border-border p-4">
        <div className="flex items-center gap-2">
          <Lock className="h-4 w-4" />
          <h3 className="mr-auto font-semibold">Bank Details</h3>
          {revealed ? (
            <Button variant="outline" size="sm" onClick={hide}>
              Hide
            </Button>
          ) : (
            <Button variant="outline" size="sm" onClick={() => setVerifying(true)}>
              Show
            </Button>
          )}
        </div>
        <p className="text-xs text-muted-foreground">Stored securely. Only visible to admin users.</p>
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
          {BANK_LABELS.map(([field, label, placeholder]) => (
            // An IBAN runs to 34 characters: its field takes the whole row.
            <Field key={field} id={`bank-${field}`} label={label} className={field === 'bank_iban' ? 'sm:col-span-2' : undefined}>
              <Input
                id={`bank-${field}`}
                type={revealed ? 'text' : 'password'}
                autoComplete="off"
                placeholder={placeholder}
                value={bankValue(field)}
                onChange={(event) => setTyped((now) => ({ ...now, [field]: event.target.value }))}
              />
            </Field>
          ))}
        </div>
      </section>
      <section className="flex flex-col gap-3 rounded-xl border border-border p-4">
        <h3 className="font-semibold">Invoicing details</h3>
        <p className="text-xs text-muted-foreground">Used on invoices the artist issues to promoters / venues.</p>
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
          <Field id="billing-name" label="Billing / company name">
            <Input id="billing-name" value={invoicing.billing_name} onChange={setInvoicingField('billing_name')} />
          </Field>
          <Field id="company-number" label="Company number">
            <Input id="company-number" value={invoicing.company_number} onChange={setInvoicingField('company_number')} />
          </Field>
          <Field id="vat-number" label="VAT number">
            <Input id="vat-number" value={invoicing.vat_number} onChange={setInvoicingField('vat_number')} />
          </Field>
          <Field id="invoice-email" label="Invoice email">
            <Input id="invoice-email" type="email" value={invoicing.invoice_email} onChange={setInvoicingField('invoice_email')} />
          </Field>
          <Field id="billing-address" label="Billing address" className="sm:col-span-2">
            <textarea id="billing-address" className={textareaClass} value={invoicing.billing_address} onChange={setInvoicingField('billing_address')} />
          </Field>
          <Field id="payment-terms" label="Payment terms (days)">
            <Input id="payment-terms" type="number" min={0} placeholder="30" value={invoicing.payment_terms_days} onChange={setInvoicingField('payment_terms_days')} />
          </Field>
          <Field id="billing-currency" label="Currency">
            <select id="billing-currency" className={selectClass} value={invoicing.billing_currency} onChange={setInvoicingField('billing_currency')}>
              {/* The placeholder when no currency is chosen; GBP itself is listed once, below. */}
              <option value="" disabled hidden>
                GBP
              </option>
              {BILLING_CURRENCIES.map((currency) => (
                <option key={currency} value={currency}>
                  {currency}
                </option>
              ))}
            </select>
          </Field>
        </div>
      </section>
      <Button className="self-start" onClick={() => void save()} disabled={saving}>
        Save Bank &amp; Invoicing
      </Button>
      <VerifyIdentityDialog
        open={verifying}
        onOpenChange={setVerifying}
        check={(password) => store.verifyPassword(user.email ?? '', password)}
        onVerified={() => {
          setVerifying(false);
          void reveal();
        }}
      />
    </div>
  );
}

function VerifyIdentityDialog({
  open,
  onOpenChange,
  check,
  onVerified,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  check: (password: string) => Promise<boolean>;
  onVerified: () => void;
}) {
  const [password, setPassword] = useState('');
  const [checking, setChecking] = useState(false);
  const [failure, setFailure] = useState('');

  async function verify() {
    if (!password || checking) return;
    setChecking(true);
    setFailure('');
    try {
      if (await check(password)) onVerified();
      else setFailure('Incorrect password');
    } catch {
      setFailure('Verification failed');
    } finally {
      setPassword('');
      setChecking(false);
    }
  }

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) {
          setPassword('');
          setFailure('');
        }
        onOpenChange(next);
      }}
    >
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Verify Identity</DialogTitle>
          <DialogDescription>Please re-enter your password to view bank details.</DialogDescription>
        </DialogHeader>
        <Field id="verify-password" label="Password">
          <Input
            id="verify-password"
            type="password"
            placeholder="Enter your password"
            value={password}
            onChange={(event) => setPassword(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') void verify();
            }}
          />
        </Field>
        {failure ? <p className="text-sm text-destructive">{failure}</p> : null}
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button onClick={() => void verify()} disabled={!password || checking}>
            Verify
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
