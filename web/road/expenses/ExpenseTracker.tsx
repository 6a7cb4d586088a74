// The road dashboard's "Expense Tracker": the receipt drop zone, the expense log (a table on wide screens,
// cards on narrow ones) and its exports.
import { useQueryClient } from '@tanstack/react-query';
import { Download, FileText, Images, Plus, Upload } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { Link } from 'react-router';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { toast } from '../../foundation/ui/toaster';
import type { ExpenseRecord, FundingSourceRecord } from '../../budget/model/records';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { expensesKey, invalidateBudgetKeys, type CashEntryRecord } from '../dashboard/roadQueries';
import { ReceiptViewer } from '../receipts/ReceiptViewer';
import { viewerFileName } from '../receipts/receiptFiles';
import { downloadAllReceipts, exportExpensesCsv } from '../receipts/receiptLinks';
import { runExport } from '../../documents/exports';
import { exportExpenseReport } from '../receipts/expenseReportPdf';
import { byDayAscending } from './expenseLog';
import { ExpenseLogCards, ExpenseLogTable, type ExpenseLogViewProps } from './ExpenseLogViews';
import { deleteExpenseWithAllocations, type AllocationStore } from './expenseWrites';

interface ExpenseTrackerProps {
  tour: TourRecord;
  entries: CashEntryRecord[];
  expenses: ExpenseRecord[];
  canEdit: boolean;
  /** The default scenario's funding sources, offered by the "Paid by" split. */
  fundingSources: readonly FundingSourceRecord[];
  /** Reads the dropped or picked receipts one after another; absent, the drop zone is not offered. */
  onReceipts?: (files: File[]) => Promise<void>;
  onAdd?: () => void;
  onEdit?: (expense: ExpenseRecord) => void;
}

const allocationStore = appClient.entities.BudgetAllocation as unknown as AllocationStore;

export function ExpenseTracker({ tour, entries, expenses, canEdit, fundingSources, onReceipts, onAdd, onEdit }: ExpenseTrackerProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [viewing, setViewing] = useState<ExpenseRecord | null>(null);
  const [busy, setBusy] = useState<'zip' | 'pdf' | 'receipts' | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const sorted = byDayAscending(expenses);
  const hasReceipts = expenses.some((e) => e.receipt_url);

  const remove = async (expense: ExpenseRecord) => {
    if (!(await confirm({ title: 'Delete Expense', message: 'Are you sure you want to delete this expense?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    await deleteExpenseWithAllocations(expense.id, appClient.entities.Expense, allocationStore);
    await queryClient.invalidateQueries({ queryKey: expensesKey(tour.id) });
    await invalidateBudgetKeys(queryClient);
  };

  // Who paid: the whole list is written; a failure keeps the dialog open with what was entered.
  const savePayers = async (expense: ExpenseRecord, parts: unknown) => {
    try {
      await appClient.entities.Expense.update(expense.id, { payer_allocations: parts } as Partial<ExpenseRecord>);
    } catch (error) {
      toast.error('Could not save who paid: ' + (error instanceof Error ? error.message : String(error)));
      throw error;
    }
    await queryClient.invalidateQueries({ queryKey: expensesKey(tour.id) });
  };

  const takeFiles = async (files: File[]) => {
    const receipts = files.filter((file) => file.type.startsWith('image/') || file.type === 'application/pdf' || /\.(pdf|heic|heif)$/i.test(file.name));
    if (!receipts.length || !onReceipts) return;
    setBusy('receipts');
    try {
      await onReceipts(receipts);
    } finally {
      setBusy(null);
    }
  };

  const run = async (kind: 'zip' | 'pdf', work: () => Promise<unknown>) => {
    setBusy(kind);
    try {
      await runExport(kind === 'zip' ? 'Collecting receipts...' : 'Generating PDF...', work);
    } finally {
      setBusy(null);
    }
  };

  const logProps: ExpenseLogViewProps = { expenses: sorted, canEdit, fundingSources, onSavePayers: savePayers, onView: setViewing, onEdit, onDelete: (expense) => void remove(expense) };

  const csv = async () => {
    try {
      toast.success(await runExport('Preparing receipt links…', () => exportExpensesCsv(tour, entries, expenses)));
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : 'CSV export failed');
    }
  };

  return (
    <div className="space-y-6">
      {canEdit && onReceipts && (
        <div
          role="button"
          tabIndex={0}
          data-testid="receipt-drop-zone"
          className="flex cursor-pointer flex-col items-center gap-2 rounded-2xl border-2 border-dashed border-border bg-surface p-8 text-center hover:border-primary"
          onClick={() => picker.current?.click()}
          onKeyDown={(event) => event.key === 'Enter' && picker.current?.click()}
          onDragOver={(event: DragEvent) => event.preventDefault()}
          onDrop={(event: DragEvent) => {
            event.preventDefault();
            void takeFiles([...event.dataTransfer.files]);
          }}
        >
          <Upload className="h-8 w-8 text-muted-foreground" aria-hidden="true" />
          {busy === 'receipts' ? (
            <p className="font-medium text-foreground">Processing receipt with AI...</p>
          ) : (
            <>
              <p className="font-medium text-foreground">Drag &amp; Drop Receipts</p>
              <p className="text-sm text-muted-foreground">or click to upload (Images, PDF)</p>
            </>
          )}
          <input
            ref={picker}
            type="file"
            multiple
            accept="image/*,application/pdf"
            className="hidden"
            data-testid="receipt-input"
            onChange={(event) => {
              const files = [...(event.target.files ?? [])];
              event.target.value = '';
              void takeFiles(files);
            }}
          />
        </div>
      )}
      <Card>
        <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-2">
          <CardTitle className="text-lg">Expense Log</CardTitle>
          <div className="flex flex-wrap gap-2">
            {canEdit && onAdd && (
              <Button size="sm" onClick={onAdd}>
                <Plus className="mr-1 h-4 w-4" /> Add Expense
              </Button>
            )}
            <Button size="sm" variant="secondary" asChild>
              <Link to={`${pagePath('SharedReceipts')}?tourId=${encodeURIComponent(tour.id)}`}>
                <Images className="mr-1 h-4 w-4" /> Gallery
              </Link>
            </Button>
            <Button size="sm" variant="secondary" disabled={busy === 'zip' || !hasReceipts} onClick={() => void run('zip', () => downloadAllReceipts(tour, expenses))}>
              <Download className="mr-1 h-4 w-4" /> Download All
            </Button>
            <Button size="sm" variant="secondary" onClick={() => void csv()}>
              <FileText className="mr-1 h-4 w-4" /> CSV
            </Button>
            <Button
              size="sm"
              variant="secondary"
              disabled={busy === 'pdf'}
              onClick={() =>
                void run('pdf', () => exportExpenseReport(tour, entries, expenses).catch((error: unknown) => {
                  console.error('[ExpenseReportPDF] failed:', error instanceof Error ? error.message : String(error));
                  toast.error('Failed to generate PDF');
                }))
              }
            >
              {busy === 'pdf' ? 'Generating...' : 'Export Report'}
            </Button>
          </div>
        </CardHeader>
        <CardContent>
          {sorted.length === 0 ? (
            <div className="flex flex-col items-center gap-2 py-10 text-center">
              <span className="text-4xl" aria-hidden="true">
                🧾
              </span>
              <p className="font-medium text-foreground">No expenses yet</p>
              {canEdit && <p className="text-sm text-muted-foreground">Upload receipts or add expenses manually to track spending</p>}
            </div>
          ) : (
            <>
              <ExpenseLogTable {...logProps} />
              <ExpenseLogCards {...logProps} />
            </>
          )}
        </CardContent>
      </Card>
      {viewing?.receipt_url && <ReceiptViewer address={viewing.receipt_url} fileName={viewerFileName(viewing)} onClose={() => setViewing(null)} />}
    </div>
  );
}
