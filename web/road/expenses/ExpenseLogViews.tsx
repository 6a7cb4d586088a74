// The expense log's two looks over one set of fields and controls: a table on wide screens, cards on
// narrow ones (below Tailwind's "md" breakpoint).
import { Pencil, Trash2 } from 'lucide-react';
import { Button } from '../../foundation/ui/button';
import { formatDateSafe } from '../../foundation/dateUtils';
import { formatAmount, parseDecimal } from '../../budget/money';
import type { ExpenseRecord, FundingSourceRecord } from '../../budget/model/records';
import { PayerSplitEditor } from '../../scenarios/PayerSplitEditor';
import { expenseDay, expenseName, foreignColumns, paymentLabel, withBlanks } from './expenseLog';

export interface ExpenseLogViewProps {
  expenses: readonly ExpenseRecord[];
  canEdit: boolean;
  fundingSources: readonly FundingSourceRecord[];
  onSavePayers(expense: ExpenseRecord, parts: unknown): Promise<void>;
  onView(expense: ExpenseRecord): void;
  onEdit?: (expense: ExpenseRecord) => void;
  onDelete(expense: ExpenseRecord): void;
}

const HEADINGS = ['Date', 'Name', 'Category', 'Payment', 'Original', 'Rate', 'GBP', 'Receipt'] as const;

const gbp = (expense: ExpenseRecord) => `£${formatAmount(parseDecimal(expense.amount ?? null) ?? 0)}`;

function PayerControl({ expense, props }: { expense: ExpenseRecord; props: ExpenseLogViewProps }) {
  if (!props.canEdit) return null;
  return (
    <div className="mt-0.5 font-normal">
      <PayerSplitEditor lineAmount={expense.amount} allocations={expense.payer_allocations} fundingSources={props.fundingSources} onSave={(parts) => props.onSavePayers(expense, parts)} />
    </div>
  );
}

function ReceiptControl({ expense, props }: { expense: ExpenseRecord; props: ExpenseLogViewProps }) {
  return expense.receipt_url ? (
    <Button size="sm" variant="link" className="px-0!" onClick={() => props.onView(expense)}>
      View
    </Button>
  ) : (
    <>-</>
  );
}

function EditControls({ expense, props }: { expense: ExpenseRecord; props: ExpenseLogViewProps }) {
  if (!props.canEdit) return null;
  return (
    <>
      {props.onEdit && (
        <Button size="icon" variant="ghost" aria-label="Edit expense" onClick={() => props.onEdit?.(expense)}>
          <Pencil className="h-4 w-4" />
        </Button>
      )}
      <Button size="icon" variant="ghost" aria-label="Delete expense" onClick={() => props.onDelete(expense)}>
        <Trash2 className="h-4 w-4" />
      </Button>
    </>
  );
}

export function ExpenseLogTable(props: ExpenseLogViewProps) {
  return (
    <div className="hidden overflow-x-auto md:block">
      <table className="w-full text-sm" data-testid="expense-log">
        <thead>
          <tr className="border-b border-border text-left text-muted-foreground">
            {HEADINGS.map((heading) => (
              <th key={heading} className={`px-2 py-2 font-medium ${heading === 'GBP' ? 'text-right' : ''}`}>
                {heading}
              </th>
            ))}
            {props.canEdit && <th className="px-2 py-2" />}
          </tr>
        </thead>
        <tbody>
          {props.expenses.map((expense) => {
            const foreign = foreignColumns(expense);
            return (
              <tr key={expense.id} className="border-b border-border last:border-0">
                <td className="whitespace-nowrap px-2 py-2">{formatDateSafe(expenseDay(expense))}</td>
                <td className="px-2 py-2 font-medium text-foreground">
                  {expenseName(expense)}
                  <PayerControl expense={expense} props={props} />
                </td>
                <td className="px-2 py-2 capitalize">{withBlanks(expense.category)}</td>
                <td className="px-2 py-2 capitalize">{paymentLabel(expense)}</td>
                <td className="whitespace-nowrap px-2 py-2">{foreign.original}</td>
                <td className="whitespace-nowrap px-2 py-2">{foreign.rate}</td>
                <td className="whitespace-nowrap px-2 py-2 text-right font-semibold">{gbp(expense)}</td>
                <td className="px-2 py-2">
                  <ReceiptControl expense={expense} props={props} />
                </td>
                {props.canEdit && (
                  <td className="whitespace-nowrap px-2 py-2 text-right">
                    <EditControls expense={expense} props={props} />
                  </td>
                )}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

export function ExpenseLogCards(props: ExpenseLogViewProps) {
  return (
    <ul className="space-y-3 md:hidden" data-testid="expense-cards">
      {props.expenses.map((expense) => {
        const foreign = foreignColumns(expense);
        const facts: Array<[string, React.ReactNode]> = [
          ['Category', <span className="capitalize">{withBlanks(expense.category)}</span>],
          ['Payment', <span className="capitalize">{paymentLabel(expense)}</span>],
          ['Original', foreign.original],
          ['Rate', foreign.rate],
          ['Receipt', <ReceiptControl expense={expense} props={props} />],
        ];
        return (
          <li key={expense.id} className="rounded-xl border border-border bg-surface p-4" data-testid="expense-card" aria-label={expenseName(expense)}>
            <div className="flex items-start justify-between gap-3">
              <div className="min-w-0">
                <p className="break-words font-medium text-foreground">{expenseName(expense)}</p>
                <p className="text-xs text-muted-foreground">{formatDateSafe(expenseDay(expense))}</p>
              </div>
              <p className="whitespace-nowrap text-lg font-semibold text-foreground">{gbp(expense)}</p>
            </div>
            <PayerControl expense={expense} props={props} />
            <dl className="mt-3 grid grid-cols-2 gap-x-4 gap-y-2 text-sm">
              {facts.map(([label, value]) => (
                <div key={label} className="min-w-0">
                  <dt className="text-xs text-muted-foreground">{label}</dt>
                  <dd className="break-words text-foreground">{value}</dd>
                </div>
              ))}
            </dl>
            {props.canEdit && (
              <div className="mt-2 flex justify-end gap-1 border-t border-border pt-2">
                <EditControls expense={expense} props={props} />
              </div>
            )}
          </li>
        );
      })}
    </ul>
  );
}
