// The income entries of a scenario with their planned net beside what actually arrived: the fee received,
// the agent commission paid and the withholding tax withheld, each typed in the currency it was paid in and
// converted into GBP at the rate of the payment day.
import { format, parseISO } from 'date-fns';
import { Pencil, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../foundation/confirm/useConfirm';
import { Button } from '../foundation/ui/button';
import { Input } from '../foundation/ui/input';
import { negativeClass, positiveClass } from '../budget/editors/fieldStyles';
import { formatCurrency, toDecimal, type Decimal } from '../budget/money';
import type { IncomeRecord } from '../budget/model/records';
import { appClient } from '../app/wiring/appClient';
import { localDay, fetchFxRate } from './exchangeRates';
import { INCOME_CURRENCIES } from './currencies';
import { netReceived, plannedFigures, receiptFields, receiptOf, typedReceiptAmount, type ReceiptKind } from './incomeReceipts';
import { SettlementAttachment } from './SettlementAttachment';

interface Props {
  incomes: readonly IncomeRecord[];
  onEdit?: ((income: IncomeRecord) => void) | null;
  onDelete?: ((id: string) => void) | null;
  onActualUpdated?: () => void;
}

const pounds = (value: Decimal) => formatCurrency(value, 'GBP');

function dayText(day: unknown): string {
  if (typeof day !== 'string' || !day) return '';
  try {
    return format(parseISO(day), 'MMM d, yyyy');
  } catch {
    return day;
  }
}

/** A foreign amount as paid: "€1,234.57", or "1234.57 XYZ" for a code without a known symbol. */
function paidText(amount: unknown, currency: string): string {
  const value = Number(amount);
  if (INCOME_CURRENCIES.some((c) => c.code === currency)) {
    return new Intl.NumberFormat('en-US', { style: 'currency', currency, minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(value);
  }
  return `${value.toFixed(2)} ${currency}`;
}

export function IncomeList({ incomes, onEdit, onDelete, onActualUpdated }: Props) {
  const { confirm } = useConfirm();
  const updated = onActualUpdated ?? (() => window.location.reload());
  if (incomes.length === 0) {
    return (
      <div className="rounded-lg border border-dashed border-border p-8 text-center" data-testid="income-list">
        <p className="font-medium">No income recorded yet</p>
        <p className="text-sm text-muted-foreground">Add your first show payment to start tracking</p>
      </div>
    );
  }
  const sorted = [...incomes].sort((a, b) => String(b.date ?? '').localeCompare(String(a.date ?? '')));
  const remove = async (id: string) => {
    const ok = await confirm({ title: 'Delete Income', message: 'Delete this income entry?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true });
    if (ok) onDelete?.(id);
  };
  return (
    <ul className="space-y-3" data-testid="income-list">
      {sorted.map((income) => (
        <IncomeEntry key={income.id} income={income} onEdit={onEdit} onDelete={onDelete ? () => void remove(income.id) : null} onUpdated={updated} />
      ))}
    </ul>
  );
}

function IncomeEntry({ income, onEdit, onDelete, onUpdated }: { income: IncomeRecord; onEdit?: Props['onEdit']; onDelete: (() => void) | null; onUpdated(): void }) {
  const planned = plannedFigures(income);
  const hasGuaranteed = planned.guaranteedAmount.isPositive() || planned.guaranteedNet.isPositive();
  const hasPotential = planned.potentialAmount.isPositive() || planned.potentialNet.isPositive();
  const currency = income.currency || 'GBP';
  const rate = toDecimal(income.exchange_rate_to_gbp, 1);
  const agentBudget = toDecimal(income.agent_commission_amount_gbp);
  const whtBudget = toDecimal(income.withholding_tax_amount_gbp);
  const received = netReceived(income);
  const plannedTotal = toDecimal(income.guaranteed_amount).add(toDecimal(income.potential_amount));
  return (
    <li className="space-y-2 rounded-lg border border-border bg-surface p-3" data-testid="income-entry">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div className="min-w-0 space-y-1">
          <div className="flex flex-wrap items-center gap-2">
            <span className="font-medium">{income.description}</span>
            {hasGuaranteed ? <span className="rounded bg-emerald-500/15 px-1.5 py-0.5 text-xs text-emerald-300 light:text-emerald-700">Guaranteed</span> : null}
            {hasPotential ? <span className="rounded bg-amber-500/15 px-1.5 py-0.5 text-xs text-amber-300 light:text-amber-700">Potential</span> : null}
          </div>
          <p className="text-xs text-muted-foreground">
            {[dayText(income.date), income.location, income.country].filter(Boolean).join(' · ')}
            {currency !== 'GBP' && !rate.equals(1)
              ? ` · ${paidText((plannedTotal.isPositive() ? plannedTotal : toDecimal(income.amount)).toNumber(), currency)} @ ${rate.toFixed(4)}${income.exchange_rate_is_custom ? ' (custom)' : ''}`
              : ''}
          </p>
        </div>
        <div className="flex items-center gap-1">
          <SettlementAttachment income={income} onChange={onUpdated} />
          {onEdit ? (
            <Button type="button" size="icon" variant="ghost" title="Edit income" aria-label="Edit income" onClick={() => onEdit(income)}>
              <Pencil className="h-4 w-4" />
            </Button>
          ) : null}
          {onDelete ? (
            <Button type="button" size="icon" variant="ghost" title="Delete income" aria-label="Delete income" onClick={onDelete}>
              <Trash2 className="h-4 w-4" />
            </Button>
          ) : null}
        </div>
      </div>
      <div className="grid grid-cols-2 gap-3 text-sm sm:grid-cols-5">
        <Column title={hasGuaranteed ? 'Guaranteed' : 'Potential'}>
          <span className="tabular-nums">{pounds(hasGuaranteed ? planned.guaranteedNet : planned.potentialNet)} net</span>
          {hasGuaranteed && hasPotential ? <span className="block text-xs tabular-nums text-muted-foreground">+{pounds(planned.potentialNet)} potential</span> : null}
        </Column>
        <Column title="Received">
          <ReceiptCell income={income} kind="received" onSaved={onUpdated} />
        </Column>
        {agentBudget.isPositive() ? (
          <Column title="Agent Comm">
            <ReceiptCell income={income} kind="agent" onSaved={onUpdated} />
            <span className="block text-xs tabular-nums text-muted-foreground">
              budgeted {pounds(agentBudget)} ({String(income.agent_commission_rate ?? 0)}%)
            </span>
          </Column>
        ) : (
          <EmptyColumn />
        )}
        {whtBudget.isPositive() ? (
          <Column title="WHT">
            <ReceiptCell income={income} kind="wht" onSaved={onUpdated} />
            <span className="block text-xs tabular-nums text-muted-foreground">
              budgeted {pounds(whtBudget)} ({String(income.withholding_tax_rate ?? 0)}%)
            </span>
          </Column>
        ) : (
          <EmptyColumn />
        )}
        <Column title="Net Received">
          {received ? (
            <>
              <span className="font-medium tabular-nums" data-testid="net-received">
                {pounds(received.net)}
              </span>
              <span
                className={`block text-xs tabular-nums ${received.difference.isZero() ? 'text-muted-foreground' : received.difference.isNegative() ? negativeClass : positiveClass}`}
                data-testid="net-difference"
              >
                {`${received.difference.isNegative() ? '−' : '+'}${pounds(received.difference.abs())} vs budget`}
              </span>
            </>
          ) : (
            <span className="text-muted-foreground">—</span>
          )}
        </Column>
      </div>
    </li>
  );
}

function Column({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <div className="min-w-0" data-column={title}>
      <p className="text-xs uppercase tracking-wide text-muted-foreground">{title}</p>
      {children}
    </div>
  );
}

/** The place of a column an entry has nothing for, so every entry's columns stand at the same places. */
function EmptyColumn() {
  return <div className="hidden sm:block" aria-hidden data-column="" />;
}

function ReceiptCell({ income, kind, onSaved }: { income: IncomeRecord; kind: ReceiptKind; onSaved(): void }) {
  const stored = receiptOf(income, kind);
  const entryCurrency = income.currency || 'GBP';
  const storedForeign = Boolean(stored.currency && stored.currency !== 'GBP');
  const [editing, setEditing] = useState(false);
  const [amount, setAmount] = useState('');
  const [currency, setCurrency] = useState('GBP');
  const [paidOn, setPaidOn] = useState('');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);

  const open = () => {
    setAmount(storedForeign ? String(stored.local ?? '') : stored.gbp ? stored.gbp.toString() : '');
    setCurrency(storedForeign ? (stored.currency as string) : 'GBP');
    setPaidOn(storedForeign && stored.rateDate ? stored.rateDate : localDay(new Date()));
    setError('');
    setEditing(true);
  };
  const save = async () => {
    const typed = typedReceiptAmount(amount);
    if (!typed) return;
    setSaving(true);
    setError('');
    try {
      const paid =
        currency === 'GBP'
          ? { amount: typed, currency, rate: 1, dateUsed: null }
          : await fetchFxRate(currency, 'GBP', paidOn).then((answer) => ({ amount: typed, currency, rate: answer.rate, dateUsed: answer.dateUsed }));
      await appClient.entities.Income.update(income.id, receiptFields(kind, paid));
      setEditing(false);
      onSaved();
    } catch (failure) {
      console.error('[IncomeList] save actual failed:', failure instanceof Error ? failure.message : String(failure));
      setError(failure instanceof Error && failure.message ? failure.message : 'Save failed');
    } finally {
      setSaving(false);
    }
  };

  if (!editing) {
    return (
      <button type="button" className="text-left tabular-nums hover:underline" data-testid={`receipt-${kind}`} onClick={open}>
        {stored.gbp ? pounds(stored.gbp) : '—'}
        {stored.gbp && storedForeign ? (
          <span className="block text-xs text-muted-foreground">
            from {paidText(stored.local, stored.currency as string)} @ {toDecimal(stored.rate ?? 1).toFixed(4)}
          </span>
        ) : null}
      </button>
    );
  }
  return (
    <div className="space-y-1" data-testid={`receipt-editor-${kind}`}>
      <Input aria-label="Amount" type="number" step="0.01" min="0" value={amount} onChange={(e) => setAmount(e.target.value)} className="h-8" />
      {entryCurrency !== 'GBP' ? (
        <div className="flex gap-1">
          {['GBP', entryCurrency].map((code) => (
            <Button key={code} type="button" size="sm" variant={currency === code ? 'primary' : 'outline'} onClick={() => setCurrency(code)}>
              {code === 'GBP' ? '£' + 'GBP' : code}
            </Button>
          ))}
        </div>
      ) : null}
      {currency !== 'GBP' ? (
        <label className="block text-xs text-muted-foreground">
          Paid on
          <Input type="date" title="Payment date — used to fetch that day's FX rate" value={paidOn} onChange={(e) => setPaidOn(e.target.value)} className="h-8" />
        </label>
      ) : null}
      <div className="flex gap-1">
        <Button type="button" size="sm" disabled={saving} onClick={() => void save()}>
          Save
        </Button>
        <Button type="button" size="sm" variant="ghost" onClick={() => setEditing(false)}>
          Cancel
        </Button>
      </div>
      {error ? <p className={`text-xs ${negativeClass}`}>{error}</p> : null}
    </div>
  );
}
