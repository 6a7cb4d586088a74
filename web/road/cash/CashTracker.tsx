// The road dashboard's "Cash Tracker": cash on hand per currency, the starting cash, the cash income form and
// the cash log of entries and cash expenses.
import { useQueryClient } from '@tanstack/react-query';
import { Pencil, Trash2 } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { formatDateSafe } from '../../foundation/dateUtils';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { toast } from '../../foundation/ui/toaster';
import { formatAmount, parseDecimal, toStoredAmount } from '../../budget/money';
import type { ExpenseRecord, FundingSourceRecord } from '../../budget/model/records';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { processQueue } from '../../store/sync/engine';
import { selectClass } from '../../teams/artists/fields';
import { cashEntriesKey, type CashEntryRecord } from '../dashboard/roadQueries';
import { amountAsPaid } from '../expenses/amountAsPaid';
import { expenseDay, withBlanks } from '../expenses/expenseLog';
import { CASH_CURRENCIES } from './cashCurrencies';
import { cashBalanceText, cashOnHand } from './cashOnHand';
import { withoutPushMarkers } from '../../merch/logic/pushPlan';

interface CashTrackerProps {
  tour: TourRecord;
  entries: CashEntryRecord[];
  expenses: ExpenseRecord[];
  fundingSources: FundingSourceRecord[];
  canEdit: boolean;
  onEditExpense?: (expense: ExpenseRecord) => void;
}

const EMPTY_FORM = { amount: '', currency: 'GBP', description: '', fundingSourceId: '' };

/** Today's UTC day, "yyyy-MM-dd": the day a cash entry is counted on. */
export const todayUtc = (now = new Date()) => now.toISOString().slice(0, 10);

/** After a cash write, the queued writes are sent at once when the browser reports a network. */
function drainWhenOnline() {
  if (typeof navigator === 'undefined' || navigator.onLine) void processQueue().catch(() => undefined);
}

export function CashTracker({ tour, entries, expenses, fundingSources, canEdit, onEditExpense }: CashTrackerProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [form, setForm] = useState(EMPTY_FORM);
  const [editing, setEditing] = useState<string | null>(null);
  const [startingCash, setStartingCash] = useState(String(tour.starting_cash ?? ''));
  const budgetCurrency = tour.budget_currency || 'GBP';
  const balances = [...cashOnHand(tour, entries, expenses)];
  const refresh = () => queryClient.invalidateQueries({ queryKey: cashEntriesKey(tour.id) });

  const saveStartingCash = async () => {
    const value = toStoredAmount(parseDecimal(startingCash) ?? 0);
    if (value === Number(tour.starting_cash ?? 0) && tour.starting_cash != null) return;
    await appClient.entities.Tour.update(tour.id, { starting_cash: value });
    await queryClient.invalidateQueries({ queryKey: ['tour', tour.id] });
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const amount = parseDecimal(form.amount);
    if (!amount || !form.description.trim()) return;
    const fields = { amount: toStoredAmount(amount), currency: form.currency, description: form.description.trim(), funding_source_id: form.fundingSourceId || null };
    try {
      if (editing) await appClient.entities.CashEntry.update(editing, fields);
      else await appClient.entities.CashEntry.create({ ...fields, tour_id: tour.id, date: todayUtc(), created_by: 'user' });
      setForm(EMPTY_FORM);
      setEditing(null);
      await refresh();
      drainWhenOnline();
    } catch (error) {
      toast.error('Failed to save cash entry: ' + (error instanceof Error ? error.message : String(error)));
    }
  };

  const remove = async (entry: CashEntryRecord) => {
    if (!(await confirm({ title: 'Delete Entry', message: 'Are you sure you want to delete this entry?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    await appClient.entities.CashEntry.delete(entry.id);
    await refresh();
    drainWhenOnline();
  };

  const log = [
    ...entries.map((entry) => ({ kind: 'in' as const, day: entry.date ?? '', entry })),
    ...expenses.filter((e) => e.payment_method === 'cash').map((expense) => ({ kind: 'out' as const, day: expenseDay(expense), expense })),
  ].sort((a, b) => b.day.localeCompare(a.day));

  return (
    <div className="grid gap-6 lg:grid-cols-2">
      <div className="space-y-6">
        <Card>
          <CardHeader>
            <CardTitle className="text-lg">Cash on Hand</CardTitle>
          </CardHeader>
          <CardContent>
            <div className="flex flex-wrap gap-4" data-testid="cash-on-hand">
              {balances.length === 0 ? (
                <span className="text-3xl font-bold text-foreground">0.00</span>
              ) : (
                balances.map(([currency, balance]) => (
                  <span key={currency} className={`text-3xl font-bold ${balance.isNegative() ? 'text-red-500' : 'text-foreground'}`}>
                    {cashBalanceText(currency, balance)}
                  </span>
                ))
              )}
            </div>
            <p className="mt-2 text-sm text-muted-foreground">Balances grouped by currency</p>
            <div className="mt-6 space-y-1.5">
              <Label htmlFor="starting-cash">Starting Cash ({budgetCurrency})</Label>
              <Input
                id="starting-cash"
                type="number"
                step="0.01"
                placeholder="0.00"
                value={startingCash}
                disabled={!canEdit}
                onChange={(event) => setStartingCash(event.target.value)}
                onBlur={() => void saveStartingCash()}
              />
            </div>
          </CardContent>
        </Card>
        {canEdit && (
          <Card>
            <CardHeader>
              <CardTitle className="text-lg">{editing ? 'Edit Cash Entry' : 'Add Cash Income'}</CardTitle>
            </CardHeader>
            <CardContent>
              <form className="space-y-4" onSubmit={(event) => void submit(event)}>
                <div className="grid grid-cols-2 gap-3">
                  <div className="space-y-1.5">
                    <Label htmlFor="cash-amount">Amount</Label>
                    <Input id="cash-amount" type="number" step="0.01" required value={form.amount} onChange={(e) => setForm({ ...form, amount: e.target.value })} />
                  </div>
                  <div className="space-y-1.5">
                    <Label htmlFor="cash-currency">Currency</Label>
                    <select id="cash-currency" className={selectClass} value={form.currency} onChange={(e) => setForm({ ...form, currency: e.target.value })}>
                      {CASH_CURRENCIES.map((code) => (
                        <option key={code} value={code}>
                          {code}
                        </option>
                      ))}
                    </select>
                  </div>
                </div>
                <div className="space-y-1.5">
                  <Label htmlFor="cash-description">Description / Source</Label>
                  <Input id="cash-description" required placeholder="e.g. Merch sales" value={form.description} onChange={(e) => setForm({ ...form, description: e.target.value })} />
                </div>
                {fundingSources.length > 0 && (
                  <div className="space-y-1.5">
                    <Label htmlFor="cash-funding">
                      Funding source <span className="text-muted-foreground">(optional)</span>
                    </Label>
                    <select id="cash-funding" className={selectClass} value={form.fundingSourceId} onChange={(e) => setForm({ ...form, fundingSourceId: e.target.value })}>
                      <option value="">General cash (no source)</option>
                      {fundingSources.map((source) => (
                        <option key={source.id} value={source.id}>
                          {source.name} ({source.type})
                        </option>
                      ))}
                    </select>
                  </div>
                )}
                <div className="flex gap-2">
                  <Button type="submit">{editing ? 'Update Entry' : 'Add Entry'}</Button>
                  {editing && (
                    <Button type="button" variant="secondary" onClick={() => (setEditing(null), setForm(EMPTY_FORM))}>
                      Cancel
                    </Button>
                  )}
                </div>
              </form>
            </CardContent>
          </Card>
        )}
      </div>
      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Cash Log</CardTitle>
        </CardHeader>
        <CardContent>
          {log.length === 0 ? (
            <div className="flex flex-col items-center gap-2 py-10 text-center">
              <span className="text-4xl" aria-hidden="true">
                💰
              </span>
              <p className="font-medium text-foreground">No cash entries yet</p>
              {canEdit && <p className="text-sm text-muted-foreground">Add your first cash income to start tracking</p>}
            </div>
          ) : (
            <ul className="divide-y divide-border" data-testid="cash-log">
              {log.map((row) => {
                if (row.kind === 'in') {
                  const { entry } = row;
                  return (
                    <li key={entry.id} className="flex items-center gap-3 py-3">
                      <span className="rounded bg-green-500/15 px-2 py-0.5 text-xs font-semibold text-green-600 dark:text-green-400">IN</span>
                      <div className="min-w-0 flex-1">
                        <p className="truncate font-medium text-foreground">{withoutPushMarkers(entry.description)}</p>
                        <p className="text-xs text-muted-foreground">{formatDateSafe(entry.date)}</p>
                      </div>
                      <span className="font-semibold text-green-600 dark:text-green-400">
                        +{entry.currency || 'GBP'} {formatAmount(parseDecimal(entry.amount ?? null) ?? 0)}
                      </span>
                      {canEdit && (
                        <>
                          <Button
                            size="icon"
                            variant="ghost"
                            aria-label="Edit entry"
                            onClick={() => {
                              setEditing(entry.id);
                              setForm({ amount: String(entry.amount ?? ''), currency: entry.currency || 'GBP', description: entry.description ?? '', fundingSourceId: entry.funding_source_id ?? '' });
                            }}
                          >
                            <Pencil className="h-4 w-4" />
                          </Button>
                          <Button size="icon" variant="ghost" aria-label="Delete entry" onClick={() => void remove(entry)}>
                            <Trash2 className="h-4 w-4" />
                          </Button>
                        </>
                      )}
                    </li>
                  );
                }
                const { expense } = row;
                const paid = amountAsPaid(expense);
                return (
                  <li key={expense.id} className="flex items-center gap-3 py-3">
                    <span className="rounded bg-red-500/15 px-2 py-0.5 text-xs font-semibold text-red-600 dark:text-red-400">OUT</span>
                    <div className="min-w-0 flex-1">
                      <p className="truncate font-medium text-foreground">{expense.vendor || expense.description || expense.name || 'Expense'}</p>
                      <p className="text-xs text-muted-foreground">
                        {formatDateSafe(row.day)} • {withBlanks(expense.category)}
                      </p>
                    </div>
                    <span className="font-semibold text-red-600 dark:text-red-400">
                      -{paid.currency} {formatAmount(paid.amount)}
                    </span>
                    {canEdit && onEditExpense && (
                      <Button size="sm" variant="ghost" onClick={() => onEditExpense(expense)}>
                        Edit
                      </Button>
                    )}
                  </li>
                );
              })}
            </ul>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
