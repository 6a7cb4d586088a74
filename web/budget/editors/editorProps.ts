// What every line editor of the budget page is given.
import type { LineCallbacks } from '../page/budgetWrites';
import type { AdjustmentRecord, AllocationRecord, ExpenseRecord, FundingSourceRecord, ManualActualRecord } from '../model/records';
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
}
