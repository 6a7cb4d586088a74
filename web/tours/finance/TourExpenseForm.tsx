// "Add Expense" / "Edit Expense" above the tour detail page's tabs: a receipt uploaded or photographed and read
// by the assistant, the payment, the category (a salary names its crew member), the net amount with VAT in
// any expense currency. A foreign amount is converted at the rate the assistant gives; without one nothing is
// saved and the form keeps what was typed.
import { Camera, Upload, X } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { BudgetCategoryOptions, ExpenseCurrencyOptions, PaymentMethodOptions } from '../../budget/expenses/expenseOptions';
import { BUDGET_CATEGORIES } from '../../budget/model/categories';
import type { ExpenseRecord } from '../../budget/model/records';
import { useTourRows } from '../../budget/page/budgetQueries';
import { Core } from '../../backend/integrations/core';
import { localDay } from '../../scenarios/exchangeRates';
import { Field, selectClass } from '../../teams/artists/fields';
import { extractedFields, isReceiptFile, RECEIPT_EXTRACTION_SCHEMA } from './receiptExtraction';
import { salaryCrewChoices } from './salaryCrew';
import { emptyTourExpenseForm, tourExpenseFormOf, tourExpenseToSave, tourExpenseTotal, type TourExpenseFormValues } from './tourExpenseRecord';
import { failureText } from '../../foundation/feedback/providerSetup';

export type TourExpenseSubmission = Partial<ExpenseRecord> | { id: string; data: Partial<ExpenseRecord> };

interface Props {
  tourId: string;
  onAddExpense(submission: TourExpenseSubmission): Promise<void>;
  onCancel(): void;
  editingExpense?: ExpenseRecord | null;
}

type ReceiptStage = 'idle' | 'uploading' | 'extracting';

const askAssistant = (prompt: string) => Core.InvokeLLM({ prompt, add_context_from_internet: true });
const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function TourExpenseForm({ tourId, onAddExpense, onCancel, editingExpense }: Props) {
  const today = () => localDay(new Date());
  const [form, setForm] = useState<TourExpenseFormValues>(() => (editingExpense ? tourExpenseFormOf(editingExpense, today()) : emptyTourExpenseForm(today())));
  const [stage, setStage] = useState<ReceiptStage>('idle');
  const [fileName, setFileName] = useState('');
  const [receiptError, setReceiptError] = useState<string | null>(null);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const upload = useRef<HTMLInputElement>(null);
  const camera = useRef<HTMLInputElement>(null);
  const salaries = useTourRows('SalaryLineItem', tourId);
  const crew = salaryCrewChoices(salaries.data ?? []);
  const set = <K extends keyof TourExpenseFormValues>(key: K, value: TourExpenseFormValues[K]) => setForm((f) => ({ ...f, [key]: value }));

  const takeReceipt = async (file: File | undefined) => {
    if (!file || !isReceiptFile(file)) return;
    setFileName(file.name);
    setReceiptError(null);
    setStage('uploading');
    try {
      const stored = await Core.UploadFile({ file });
      const address = stored.file_url || stored.url;
      set('receiptUrl', address);
      setStage('extracting');
      const fields = extractedFields(await Core.ExtractDataFromUploadedFile({ file_url: address, response_json_schema: RECEIPT_EXTRACTION_SCHEMA }));
      if (!fields) throw new Error('the reading did not succeed');
      setForm((f) => ({ ...f, ...fields }));
    } catch (error) {
      // The stored receipt (when the upload got that far) stays attached.
      setReceiptError(failureText(error, 'Failed to process receipt'));
      console.warn('[TourExpenseForm] receipt not read:', messageOf(error));
    } finally {
      setStage('idle');
    }
  };

  const save = async () => {
    setSaving(true);
    setSaveError(null);
    try {
      const record = await tourExpenseToSave(tourId, form, askAssistant);
      await onAddExpense(editingExpense ? { id: editingExpense.id, data: record } : record);
      if (!editingExpense) {
        setForm(emptyTourExpenseForm(today()));
        setFileName('');
      }
    } catch (error) {
      setSaveError(messageOf(error));
      console.warn('[TourExpenseForm] expense not saved:', messageOf(error));
    } finally {
      setSaving(false);
    }
  };

  const total = tourExpenseTotal(form);
  const showsCrew = form.category === 'salaries' && crew.length > 0;
  const zoneText = stage === 'uploading' ? 'Uploading...' : stage === 'extracting' ? 'Extracting data...' : fileName || 'Click to upload';
  const dropped = (event: DragEvent) => {
    event.preventDefault();
    void takeReceipt(event.dataTransfer.files[0]);
  };

  return (
    <Card className="mt-4" data-testid="tour-expense-form">
      <CardHeader className="flex flex-row items-center justify-between">
        <CardTitle className="text-lg">{editingExpense ? 'Edit Expense' : 'Add Expense'}</CardTitle>
        <Button type="button" variant="ghost" size="icon" aria-label="Close" onClick={onCancel}>
          <X className="h-4 w-4" />
        </Button>
      </CardHeader>
      <CardContent>
        <form
          className="grid gap-4 sm:grid-cols-2"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <div className="grid gap-3 sm:col-span-2 sm:grid-cols-2">
            <ReceiptZone label="Upload Receipt" text={zoneText} icon={<Upload className="h-5 w-5" />} busy={stage !== 'idle'} onOpen={() => upload.current?.click()} onDrop={dropped} />
            <ReceiptZone label="Take Photo" text="Click to capture" icon={<Camera className="h-5 w-5" />} busy={stage !== 'idle'} onOpen={() => camera.current?.click()} />
            <input ref={upload} type="file" accept="image/*,application/pdf" className="hidden" data-testid="tour-receipt-input" onChange={(e) => void takeReceipt(pick(e.target))} />
            <input ref={camera} type="file" accept="image/*" capture="environment" className="hidden" data-testid="tour-camera-input" onChange={(e) => void takeReceipt(pick(e.target))} />
            {receiptError && <p className="text-sm text-red-500 sm:col-span-2">{receiptError}</p>}
          </div>
          <Field id="tour-expense-date" label="Date *">
            <Input id="tour-expense-date" type="date" required value={form.date} onChange={(e) => set('date', e.target.value)} />
          </Field>
          <Field id="tour-expense-payment" label="Payment Method">
            <select id="tour-expense-payment" className={selectClass} value={form.paymentMethod} onChange={(e) => set('paymentMethod', e.target.value)}>
              <PaymentMethodOptions />
            </select>
          </Field>
          {form.paymentMethod === 'other' && (
            <Field id="tour-expense-custom-payment" label="Payment Method Name *">
              <Input
                id="tour-expense-custom-payment"
                required
                placeholder="e.g. Venmo, PayPal, Trade"
                value={form.customPaymentMethod}
                onChange={(e) => set('customPaymentMethod', e.target.value)}
              />
            </Field>
          )}
          <Field id="tour-expense-category" label="Category">
            <select id="tour-expense-category" className={selectClass} value={form.category} onChange={(e) => set('category', e.target.value)}>
              <BudgetCategoryOptions />
              {!BUDGET_CATEGORIES.some((c) => c.key === form.category) && <option value={form.category}>{form.category}</option>}
            </select>
          </Field>
          {showsCrew ? (
            <>
              <Field id="tour-expense-crew" label="Crew Member">
                <select id="tour-expense-crew" required className={selectClass} value={form.description} onChange={(e) => set('description', e.target.value)}>
                  <option value="">Select crew member</option>
                  {crew.map((c) => (
                    <option key={c.id} value={c.label}>
                      {c.label}
                    </option>
                  ))}
                  {form.description && !crew.some((c) => c.label === form.description) && <option value={form.description}>{form.description}</option>}
                </select>
              </Field>
              <div className="rounded-lg border border-border bg-surface-raised p-3 text-sm sm:col-span-2">
                <p className="mb-2 font-medium text-foreground">Budgeted Crew Salaries</p>
                <ul className="space-y-1">
                  {crew.map((c) => (
                    <li key={c.id} className="flex flex-wrap justify-between gap-2 text-muted-foreground">
                      <span>
                        <span className="text-foreground">{c.name}</span>
                        {c.role && ` · ${c.role}`}
                      </span>
                      <span>
                        <span className="text-foreground">{c.total}</span> · {c.days}
                      </span>
                    </li>
                  ))}
                </ul>
              </div>
            </>
          ) : (
            <Field id="tour-expense-description" label="Description *" className="sm:col-span-2">
              <Input
                id="tour-expense-description"
                required
                placeholder="What was this expense for?"
                value={form.description}
                onChange={(e) => set('description', e.target.value)}
              />
            </Field>
          )}
          <Field id="tour-expense-net" label="Amount (Net) *">
            <Input id="tour-expense-net" type="number" required min="0" step="0.01" value={form.netAmount} onChange={(e) => set('netAmount', e.target.value)} />
          </Field>
          <Field id="tour-expense-vat" label="VAT Amount">
            <Input id="tour-expense-vat" type="number" min="0" step="0.01" placeholder="0.00" value={form.vatAmount} onChange={(e) => set('vatAmount', e.target.value)} />
          </Field>
          <Field id="tour-expense-currency" label="Currency">
            <select id="tour-expense-currency" className={selectClass} value={form.currency} onChange={(e) => set('currency', e.target.value)}>
              <ExpenseCurrencyOptions />
            </select>
          </Field>
          <Field id="tour-expense-location" label="Location">
            <Input id="tour-expense-location" placeholder="City or venue" value={form.location} onChange={(e) => set('location', e.target.value)} />
          </Field>
          {total.isPositive() && (
            <p className="text-sm text-muted-foreground sm:col-span-2" data-testid="tour-expense-total">
              Total Amount: <span className="font-semibold text-foreground">{`${form.currency} ${total.toFixed(2)}`}</span>
            </p>
          )}
          {saveError && (
            <p role="alert" className="rounded-lg border border-red-500/40 bg-red-500/10 p-3 text-sm text-red-300 light:text-red-700 sm:col-span-2">
              {saveError}
            </p>
          )}
          <div className="flex justify-end gap-2 sm:col-span-2">
            <Button type="button" variant="outline" onClick={onCancel}>
              Cancel
            </Button>
            <Button type="submit" disabled={saving || stage !== 'idle'}>
              {editingExpense ? 'Save Changes' : 'Add Expense'}
            </Button>
          </div>
        </form>
      </CardContent>
    </Card>
  );
}

/** The input's one file, with the input cleared so the same file can be picked again. */
function pick(input: HTMLInputElement): File | undefined {
  const file = input.files?.[0];
  input.value = '';
  return file;
}

function ReceiptZone({ label, text, icon, busy, onOpen, onDrop }: { label: string; text: string; icon: React.ReactNode; busy: boolean; onOpen(): void; onDrop?(event: DragEvent): void }) {
  return (
    <div className="flex flex-col gap-1.5">
      <span className="text-sm font-medium text-foreground">{label}</span>
      <div
        role="button"
        tabIndex={0}
        aria-label={label}
        aria-busy={busy}
        className="flex min-h-24 cursor-pointer flex-col items-center justify-center gap-1 rounded-xl border border-dashed border-border p-4 text-center text-sm text-muted-foreground hover:border-primary hover:bg-surface-raised"
        onClick={() => !busy && onOpen()}
        onKeyDown={(e) => !busy && (e.key === 'Enter' || e.key === ' ') && onOpen()}
        onDragOver={onDrop ? (e) => e.preventDefault() : undefined}
        onDrop={onDrop}
      >
        {icon}
        <span className="max-w-full truncate">{text}</span>
      </div>
    </div>
  );
}
