// The budget page's expense flow as one hook: `openExpense` opens the expense dialog (empty, for a stored
// expense or with a receipt file), and `dialogs` renders it with the allocation dialog that may follow.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import type { CustomCategoryRecord, ExpenseRecord, ScenarioRecord } from '../model/records';
import { AllocateExpenseToBudgetModal } from './AllocateExpenseToBudgetModal';
import { ManualExpenseDialog } from './ManualExpenseDialog';
import { allocateChosenLine, saveBudgetExpense, type SavedExpense } from './saveBudgetExpense';
import { showOutcome } from '../../foundation/feedback/outcomeToast';

interface Options {
  tourId: string;
  scenarioId: string | null;
  scenarios: readonly ScenarioRecord[];
  customCategories: readonly CustomCategoryRecord[];
}

export function useBudgetExpenseFlow({ tourId, scenarioId, scenarios, customCategories }: Options) {
  const queryClient = useQueryClient();
  const [opened, setOpened] = useState<{ data: Partial<ExpenseRecord> | null; file: File | null } | null>(null);
  const [allocating, setAllocating] = useState<SavedExpense | null>(null);

  const openExpense = (initial: { data?: Partial<ExpenseRecord> | null; file?: File | null } = {}) => setOpened({ data: initial.data ?? null, file: initial.file ?? null });

  const dialogs = (
    <>
      <ManualExpenseDialog
        open={opened !== null}
        onOpenChange={(open) => !open && setOpened(null)}
        initialData={opened?.data}
        initialFile={opened?.file}
        scenarios={scenarios}
        tourId={tourId}
        defaultScenarioId={scenarioId}
        customCategories={customCategories}
        onSave={async (submission) => {
          const outcome = await saveBudgetExpense(submission, tourId, scenarioId, queryClient);
          if (outcome.message) showOutcome(outcome.message);
          if (outcome.allocateNext) setAllocating(outcome.expense);
        }}
      />
      {allocating ? (
        <AllocateExpenseToBudgetModal
          open
          onOpenChange={(open) => !open && setAllocating(null)}
          tourId={tourId}
          expense={allocating}
          defaultScenarioId={scenarioId}
          onAllocate={async (choice) => showOutcome(await allocateChosenLine(choice, queryClient))}
        />
      ) : null}
    </>
  );
  return { openExpense, dialogs };
}
