// "Add Manual Expense" / "Review & Save Expense": one expense with its receipt, in any of the expense
// currencies, optionally allocated to a budget line or turned into a new line. A receipt (picked, dropped or
// given on opening) is stored and read by the assistant, and the reading fills the form. The GBP amount needs a
// rate the service really knows or one the user types; without either nothing is saved and the dialog stays.
import { FileText, Upload, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { openFile } from '../../documents/storedFiles';
import { readReceipt, ReceiptUploadError } from '../../road/receipts/readReceipt';
import { receiptPrefill } from '../../road/receipts/receiptReading';
import { exchangeRateService, localDay } from '../../scenarios/exchangeRates';
import { selectClass } from '../editors/fieldStyles';
import type { CustomCategoryRecord, ExpenseRecord, ScenarioRecord } from '../model/records';
import { BudgetCategoryOptions, ExpenseCurrencyOptions, PaymentMethodOptions } from './expenseOptions';
import { expenseRate, expenseSubmission, initialExpenseForm, latestTourRate, withPrefill, type ExpenseForm, type ExpenseSubmission, type RateAsked } from './expenseForm';
import { appClient } from '../../app/wiring/appClient';
import { RateQuestionDialog, type RateQuestion } from './RateQuestionDialog';
import { toast } from '../../foundation/ui/toaster';

export interface ManualExpenseDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  onSave(submission: ExpenseSubmission): Promise<void> | void;
  initialData?: Partial<ExpenseRecord> | null;
  initialFile?: File | null;
  scenarios?: readonly ScenarioRecord[];
  defaultScenarioId?: string | null;
  customCategories?: readonly CustomCategoryRecord[];
  /** The tour whose own rates the rate question starts from. */
  tourId?: string | null;
}

const RECEIPT_TYPES = 'image/*,application/pdf';

export function ManualExpenseDialog(props: ManualExpenseDialogProps) {
  const { open, onOpenChange, initialData, initialFile, scenarios = [], defaultScenarioId = null, customCategories = [], tourId = null } = props;
  const [form, setForm] = useState<ExpenseForm>(() => initialExpenseForm(localDay(new Date()), initialData));
  const [scenarioId, setScenarioId] = useState<string | null>(defaultScenarioId);
  const [reading, setReading] = useState(false);
  const [withReceipt, setWithReceipt] = useState(Boolean(initialFile));
  const [saving, setSaving] = useState(false);
  const [question, setQuestion] = useState<RateQuestion | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const set = <K extends keyof ExpenseForm>(key: K, value: ExpenseForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const takeReceipt = async (file: File) => {
    setReading(true);
    setWithReceipt(true);
    try {
      const read = await readReceipt(file);
      setForm((f) => withPrefill(f, receiptPrefill(read.reading, read.fileUrl, f)));
    } catch (error) {
      if (error instanceof ReceiptUploadError) toast.error('Failed to upload receipt');
      console.warn('[Expenses] Receipt not taken:', error instanceof Error ? error.message : String(error));
    } finally {
      setReading(false);
    }
  };

  // Each opening starts from the record it is given (or an empty form) and reads the file it is opened with.
  useEffect(() => {
    if (!open) return;
    setForm(initialExpenseForm(localDay(new Date()), initialData));
    setScenarioId(defaultScenarioId);
    setWithReceipt(Boolean(initialFile));
    if (initialFile) void takeReceipt(initialFile);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, initialData, initialFile]);

  const ask = (asked: RateAsked) => new Promise<string | null>((resolve) => setQuestion({ ...asked, answer: (value) => { setQuestion(null); resolve(value); } }));
  // The tour's own latest rate for a currency, read from its expenses when the service gives none.
  const tourRate = async (currency: string) =>
    tourId ? latestTourRate(currency, (await appClient.entities.Expense.filter({ tour_id: tourId })) as ExpenseRecord[]) : null;

  const save = async () => {
    if (!form.date || !form.description.trim() || (form.paymentMethod === 'other' && !form.customPaymentMethod.trim())) return;
    setSaving(true);
    try {
      const rate = await expenseRate(form.currency, exchangeRateService.getKnownRate, ask, () => tourRate(form.currency));
      if (!rate) return;
      await props.onSave(expenseSubmission(form, rate, form.allocateAfterSave || form.createNewLine ? scenarioId : null));
      onOpenChange(false);
    } catch (error) {
      toast.error('Could not save expense: ' + (error instanceof Error ? error.message : String(error)));
    } finally {
      setSaving(false);
    }
  };

  const foreign = form.currency !== 'GBP';
  const title = withReceipt ? 'Review & Save Expense' : 'Add Manual Expense';
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[90vh] max-w-2xl overflow-y-auto" data-testid="manual-expense-dialog">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
        </DialogHeader>
        <form
          className="grid gap-3 sm:grid-cols-2"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <Field id="expense-date" label="Date *">
            <Input id="expense-date" type="date" required value={form.date} onChange={(e) => set('date', e.target.value)} />
          </Field>
          <Field id="expense-category" label="Category">
            <select id="expense-category" className={selectClass} value={form.category} onChange={(e) => set('category', e.target.value)}>
              <BudgetCategoryOptions />
              {customCategories.length > 0 ? (
                <optgroup label="Custom Categories">
                  {customCategories.map((c) => (
                    <option key={c.id} value={c.key ?? ''}>
                      {c.label}
                    </option>
                  ))}
                </optgroup>
              ) : null}
            </select>
          </Field>
          <Field id="expense-name" label="Name (Merchant)">
            <Input id="expense-name" placeholder="e.g. Starbucks" value={form.name} onChange={(e) => set('name', e.target.value)} />
          </Field>
          <Field id="expense-description" label="Description *">
            <Input id="expense-description" required placeholder="e.g. Coffee for crew" value={form.description} onChange={(e) => set('description', e.target.value)} />
          </Field>
          <Field id="expense-currency" label="Currency">
            <select id="expense-currency" className={selectClass} value={form.currency} onChange={(e) => set('currency', e.target.value)}>
              <ExpenseCurrencyOptions />
            </select>
          </Field>
          <div className="grid grid-cols-2 gap-3">
            <Field id="expense-net" label="Amount (Net)">
              <Input id="expense-net" type="number" step="0.01" placeholder="0.00" value={form.netAmount} onChange={(e) => set('netAmount', e.target.value)} />
            </Field>
            <Field id="expense-vat" label="VAT">
              <Input id="expense-vat" type="number" step="0.01" placeholder="0.00" value={form.vatAmount} onChange={(e) => set('vatAmount', e.target.value)} />
            </Field>
          </div>
          {foreign ? (
            <div className="space-y-1 sm:col-span-2">
              <Label htmlFor="expense-actual-gbp">
                Actual conversion in £ <span className="text-muted-foreground">(optional)</span>
              </Label>
              <Input
                id="expense-actual-gbp"
                type="number"
                step="0.01"
                placeholder="Leave blank to use auto-conversion"
                value={form.actualGbp}
                onChange={(e) => set('actualGbp', e.target.value)}
              />
              <p className="text-xs text-muted-foreground">Enter the £ amount that actually hit your bank statement. If left blank, the app converts at today's FX rate.</p>
            </div>
          ) : null}
          <Field id="expense-payment" label="Payment Method">
            <select id="expense-payment" className={selectClass} value={form.paymentMethod} onChange={(e) => set('paymentMethod', e.target.value)}>
              <PaymentMethodOptions />
            </select>
          </Field>
          {form.paymentMethod === 'other' ? (
            <Field id="expense-custom-payment" label="Payment Method Name *">
              <Input
                id="expense-custom-payment"
                required
                placeholder="e.g. Venmo, PayPal"
                value={form.customPaymentMethod}
                onChange={(e) => set('customPaymentMethod', e.target.value)}
              />
            </Field>
          ) : null}
          <div className="space-y-1 sm:col-span-2">
            <Label>Receipt</Label>
            {form.receiptUrl ? (
              <div className="flex items-center gap-2">
                <Button type="button" variant="outline" size="sm" onClick={() => void openFile(form.receiptUrl)}>
                  <FileText className="h-4 w-4" /> View Receipt
                </Button>
                <Button type="button" variant="ghost" size="sm" aria-label="Remove receipt" onClick={() => set('receiptUrl', '')}>
                  <X className="h-4 w-4" />
                </Button>
              </div>
            ) : (
              <div
                role="button"
                tabIndex={0}
                data-testid="expense-receipt-drop"
                className="flex cursor-pointer flex-col items-center gap-1 rounded-md border border-dashed border-border p-4 text-sm text-muted-foreground hover:bg-surface"
                onClick={() => fileInput.current?.click()}
                onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && fileInput.current?.click()}
                onDragOver={(e) => e.preventDefault()}
                onDrop={(e) => {
                  e.preventDefault();
                  const file = e.dataTransfer.files[0];
                  if (file) void takeReceipt(file);
                }}
              >
                <Upload className="h-5 w-5" />
                {reading ? 'Reading receipt...' : 'Drop receipt here or click to upload'}
              </div>
            )}
            <input
              ref={fileInput}
              type="file"
              accept={RECEIPT_TYPES}
              className="hidden"
              data-testid="expense-receipt-input"
              onChange={(e) => {
                const file = e.target.files?.[0];
                e.target.value = '';
                if (file) void takeReceipt(file);
              }}
            />
          </div>
          <div className="space-y-2 sm:col-span-2">
            <label className="flex items-center gap-2 text-sm">
              <input type="checkbox" checked={form.allocateAfterSave} onChange={(e) => set('allocateAfterSave', e.target.checked)} />
              Allocate to budget line after saving
            </label>
            <label className="flex items-center gap-2 text-sm">
              <input type="checkbox" checked={form.createNewLine} onChange={(e) => set('createNewLine', e.target.checked)} />
              Create a new budget line
            </label>
          </div>
          {form.createNewLine ? (
            <div className="space-y-1">
              <Label htmlFor="expense-allocation">Allocation Amount (£)</Label>
              <Input
                id="expense-allocation"
                type="number"
                step="0.01"
                placeholder="Default: full amount"
                value={form.allocationAmount}
                onChange={(e) => set('allocationAmount', e.target.value)}
              />
              <p className="text-xs text-muted-foreground">Leave blank to allocate the full expense amount</p>
            </div>
          ) : null}
          {(form.allocateAfterSave || form.createNewLine) && scenarios.length > 0 ? (
            <Field id="expense-scenario" label="Budget Scenario">
              <select id="expense-scenario" className={selectClass} value={scenarioId ?? ''} onChange={(e) => setScenarioId(e.target.value || null)}>
                {scenarios.map((s) => (
                  <option key={s.id} value={s.id}>
                    {s.name}
                  </option>
                ))}
              </select>
            </Field>
          ) : null}
          <DialogFooter className="sm:col-span-2">
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button type="submit" disabled={saving || reading}>
              Save Expense
            </Button>
          </DialogFooter>
        </form>
        <RateQuestionDialog question={question} />
      </DialogContent>
    </Dialog>
  );
}

function Field({ id, label, children }: { id: string; label: string; children: React.ReactNode }) {
  return (
    <div className="space-y-1">
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}
