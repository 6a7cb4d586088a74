// One line of an editor: what it is, its budgeted figure, actual and variance, its notes, the expenses
// allocated to it, and (for editors) edit and delete (at once, without a question).
import { Pencil, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { Button } from '../../foundation/ui/button';
import type { TourRecord } from '../../store/entityMap';
import { toDecimal } from '../money';
import type { LineType } from '../model/categories';
import { pounds, varianceText } from '../model/display';
import { lineActual, type ActualSources } from '../model/lineActual';
import type { BudgetNoteRecord, ExpenseRecord, FundingSourceRecord } from '../model/records';
import { useQueryClient } from '@tanstack/react-query';
import { appClient } from '../../app/wiring/appClient';
import { PayerSplitEditor } from '../../scenarios/PayerSplitEditor';
import { LIST_KEYS } from '../page/budgetQueries';
import { ActualCell } from './ActualCell';
import { BudgetNotesThread } from './BudgetNotesThread';
import { negativeClass } from './fieldStyles';

export interface LineRowProps {
  tour: TourRecord;
  scenarioId: string | null;
  lineType: LineType;
  line: { id: string; total_cost?: number | null; payer_allocations?: unknown };
  description: string;
  children: ReactNode;
  sources: ActualSources;
  expenses: readonly ExpenseRecord[];
  notes: readonly BudgetNoteRecord[];
  canEdit: boolean;
  canComment: boolean;
  writer: { name?: string | null; email?: string | null };
  onEdit?: () => void;
  onDelete?: () => void;
  budgetedLabel?: string;
  /** The drag handle of a list editors reorder (absent otherwise). */
  dragHandle?: ReactNode;
  fundingSources?: readonly FundingSourceRecord[];
  /** Writes the line's "Paid by" split; absent for users who may not edit. */
  savePayers?: (id: string, parts: unknown) => Promise<void>;
}

export function Variance({ budgeted, actual }: { budgeted: unknown; actual: unknown }) {
  const variance = varianceText(toDecimal(budgeted as number).sub(toDecimal(actual as number)));
  return <span className={variance.negative ? negativeClass : undefined}>{variance.text}</span>;
}

export function LineRow(props: LineRowProps) {
  const { line, lineType, sources } = props;
  const actual = lineActual(lineType, line.id, sources);
  const unactioned = props.notes.some((n) => n.line_item_type === lineType && n.line_item_id === line.id && !n.actioned);
  const allocated = sources.allocations.filter((a) => a.budget_line_type === lineType && a.budget_line_id === line.id);
  return (
    <div
      className={'rounded-lg border p-3 ' + (unactioned ? 'border-amber-500/60 bg-amber-500/10' : 'border-border bg-surface')}
      data-testid="budget-line"
    >
      <div className="flex flex-wrap items-start gap-3">
        {props.dragHandle}
        <div className="min-w-0 flex-1 text-sm">
          {props.children}
          <div className="mt-1 flex items-center gap-1 text-xs text-muted-foreground">
            <span>Paid by:</span>
            <PayerSplitEditor
              lineAmount={line.total_cost}
              allocations={line.payer_allocations}
              fundingSources={props.fundingSources ?? []}
              canEdit={Boolean(props.savePayers)}
              onSave={(parts) => props.savePayers?.(line.id, parts)}
            />
          </div>
        </div>
        <div className="grid grid-cols-3 gap-4 text-right text-sm">
          <div>
            <div className="text-xs text-muted-foreground">{props.budgetedLabel ?? 'Budgeted'}</div>
            <div className="font-medium" data-testid="line-budgeted">{pounds(line.total_cost)}</div>
          </div>
          <div>
            <div className="text-xs text-muted-foreground">Actual</div>
            <ActualCell tourId={props.tour.id} scenarioId={props.scenarioId} lineType={lineType} lineId={line.id} sources={sources} canEdit={props.canEdit} />
          </div>
          <div>
            <div className="text-xs text-muted-foreground">Variance</div>
            <div className="font-medium" data-testid="line-variance">
              <Variance budgeted={line.total_cost} actual={actual.toString()} />
            </div>
          </div>
        </div>
        <div className="flex items-center gap-1">
          {props.canComment ? (
            <BudgetNotesThread tour={props.tour} lineType={lineType} lineId={line.id} description={props.description} notes={props.notes} writer={props.writer} />
          ) : null}
          {props.canEdit && props.onEdit ? (
            <Button type="button" size="icon" variant="ghost" title="Edit" aria-label="Edit" onClick={props.onEdit}>
              <Pencil className="h-4 w-4" />
            </Button>
          ) : null}
          {props.canEdit && props.onDelete ? (
            <Button type="button" size="icon" variant="ghost" title="Delete" aria-label="Delete" onClick={props.onDelete}>
              <Trash2 className="h-4 w-4" />
            </Button>
          ) : null}
        </div>
      </div>
      {allocated.length > 0 ? (
        <AllocatedExpenses allocated={allocated} expenses={props.expenses} fundingSources={props.fundingSources ?? []} canEdit={Boolean(props.savePayers)} tourId={props.tour.id} />
      ) : null}
    </div>
  );
}

interface AllocatedExpensesProps {
  allocated: ActualSources['allocations'];
  expenses: readonly ExpenseRecord[];
  fundingSources: readonly FundingSourceRecord[];
  canEdit: boolean;
  tourId: string;
}

function AllocatedExpenses({ allocated, expenses, fundingSources, canEdit, tourId }: AllocatedExpensesProps) {
  const queryClient = useQueryClient();
  const savePayers = async (id: string, parts: unknown) => {
    await appClient.entities.Expense.update(id, { payer_allocations: parts } as Partial<ExpenseRecord>);
    await queryClient.invalidateQueries({ queryKey: [LIST_KEYS.Expense, tourId] });
  };
  const shown = allocated.flatMap((a) => {
    const expense = expenses.find((e) => e.id === a.expense_id);
    return expense ? [{ a, expense }] : [];
  });
  if (shown.length === 0) return null;
  return (
    <div className="mt-2 border-t border-border pt-2 text-xs text-muted-foreground">
      <div className="font-medium">Allocated Expenses:</div>
      {shown.map(({ a, expense }) => (
        <div key={a.id} className="flex justify-between gap-2">
          <span>
            🧾 {expense.description || expense.vendor || expense.name} {expense.expense_date ? `• ${expense.expense_date}` : ''}{' '}
            <span className="rounded bg-muted px-1">On The Road</span>{' '}
            <PayerSplitEditor lineAmount={expense.amount} allocations={expense.payer_allocations} fundingSources={fundingSources} canEdit={canEdit} onSave={(parts) => savePayers(expense.id, parts)} />
          </span>
          <span>{pounds(a.allocated_amount)}</span>
        </div>
      ))}
    </div>
  );
}
