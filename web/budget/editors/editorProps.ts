// What every line editor of the budget page is given.
import type { LineCallbacks } from '../page/budgetWrites';
import type { AdjustmentRecord, AllocationRecord, BudgetNoteRecord, ExpenseRecord, FundingSourceRecord, ManualActualRecord } from '../model/records';
import type { TourRecord } from '../../store/entityMap';

export interface EditorProps<R> {
  tourId: string;
  tour: TourRecord;
  lines: readonly R[];
  expenses: readonly ExpenseRecord[];
  allocations: readonly AllocationRecord[];
  manualActuals: readonly ManualActualRecord[];
  adjustments: readonly AdjustmentRecord[];
  scenarioId: string | null;
  fundingSources: readonly FundingSourceRecord[];
  /** Absent for users who may not edit: the section is read-only. */
  callbacks?: LineCallbacks<R>;
  canComment: boolean;
  notes: readonly BudgetNoteRecord[];
  writer: { name?: string | null; email?: string | null };
}

/** What every row of an editor shares: the tour, the scenario, the actuals' sources, notes and rights. */
export function sharedRowProps<R>(props: EditorProps<R>) {
  return {
    tour: props.tour,
    scenarioId: props.scenarioId,
    sources: { manualActuals: props.manualActuals, allocations: props.allocations, adjustments: props.adjustments },
    expenses: props.expenses,
    notes: props.notes,
    canEdit: Boolean(props.callbacks),
    canComment: props.canComment,
    writer: props.writer,
    fundingSources: props.fundingSources,
    savePayers: props.callbacks ? (id: string, parts: unknown) => props.callbacks!.onUpdate(id, { payer_allocations: parts } as unknown as Partial<R>) : undefined,
  };
}
