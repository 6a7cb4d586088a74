// The road dashboard's expense flow: receipts dropped or picked are read one after another, each opening the
// expense dialog filled from its reading; "Add Expense" and "Edit" open it directly. A saved expense may make
// a new budget line or open the allocation dialog.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { toast } from '../../foundation/ui/toaster';
import { AllocateExpenseToBudgetModal } from '../../budget/expenses/AllocateExpenseToBudgetModal';
import { ManualExpenseDialog } from '../../budget/expenses/ManualExpenseDialog';
import { replaceExpenseAllocation } from '../../budget/expenses/expenseAllocations';
import { saveBudgetExpense, type SavedExpense } from '../../budget/expenses/saveBudgetExpense';
import type { ExpenseRecord, ScenarioRecord } from '../../budget/model/records';
import { invalidateBudgetKeys } from '../dashboard/roadQueries';
import { readReceipt, ReceiptUploadError } from '../receipts/readReceipt';
import { dashboardPrefillDefaults, receiptPrefill } from '../receipts/receiptReading';
import { prefillRecord, roadSubmission } from './roadExpenseSubmission';
import { showOutcome } from '../../foundation/feedback/outcomeToast';

interface Options {
  tourId: string;
  scenario: ScenarioRecord | null;
  scenarios: readonly ScenarioRecord[];
}

const today = () => new Date().toISOString().slice(0, 10);

export function useRoadExpenseFlow({ tourId, scenario, scenarios }: Options) {
  const queryClient = useQueryClient();
  const [opened, setOpened] = useState<Partial<ExpenseRecord> | null>(null);
  const [allocating, setAllocating] = useState<SavedExpense | null>(null);
  // The receipts still to review, and the wake-up of the reader waiting for the open dialog to close.
  const closed = useRef<(() => void) | null>(null);

  useEffect(() => {
    if (opened === null && closed.current) {
      const wake = closed.current;
      closed.current = null;
      wake();
    }
  }, [opened]);

  const reviewReceipts = async (files: File[]) => {
    for (const file of files) {
      let record: Partial<ExpenseRecord>;
      try {
        const read = await readReceipt(file);
        record = prefillRecord(receiptPrefill(read.reading, read.fileUrl, dashboardPrefillDefaults(file.name, today())));
      } catch (error) {
        if (error instanceof ReceiptUploadError) toast.error('Failed to upload ' + file.name + '. Please try again.');
        else toast.error('Failed to process receipt. Please enter details manually.');
        console.warn('[OnTheRoadDashboard] receipt not read:', error instanceof Error ? error.message : String(error));
        continue;
      }
      await new Promise<void>((resolve) => {
        closed.current = resolve;
        setOpened(record);
      });
    }
  };

  const dialogs = (
    <>
      <ManualExpenseDialog
        open={opened !== null}
        onOpenChange={(open) => !open && setOpened(null)}
        initialData={opened}
        scenarios={scenarios}
        tourId={tourId}
        defaultScenarioId={scenario?.id ?? null}
        onSave={async (submission) => {
          const outcome = await saveBudgetExpense(roadSubmission(submission, tourId), tourId, scenario?.id ?? null, queryClient);
          if (outcome.message) {
            await invalidateBudgetKeys(queryClient);
            showOutcome(outcome.message);
          }
          if (outcome.allocateNext) setAllocating(outcome.expense);
        }}
      />
      {allocating ? (
        <AllocateExpenseToBudgetModal
          open
          onOpenChange={(open) => !open && setAllocating(null)}
          tourId={tourId}
          expense={allocating}
          defaultScenarioId={scenario?.id ?? null}
          onAllocate={async (choice) => {
            try {
              await replaceExpenseAllocation(choice);
              await invalidateBudgetKeys(queryClient);
              toast.success('✅ Expense allocated to budget line successfully');
            } catch (error) {
              toast.error('Failed to allocate: ' + (error instanceof Error ? error.message : String(error)));
            }
          }}
        />
      ) : null}
    </>
  );
  return { openExpense: (record: Partial<ExpenseRecord> | null = {}) => setOpened(record ?? {}), reviewReceipts, dialogs };
}
