// Choosing what a night's push writes: cash roll-ups for the cash tracker, and income and expense lines for
// the budget with their budget line, payment and exchange rate.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';
import { toast } from '../../app/toast/toastStore';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { orThrow, remoteActions } from '../../backend/remoteActions';
import { BUDGET_CATEGORIES } from '../../budget/model/categories';
import { Decimal } from '../../budget/money';
import { fetchFxRate, localDay } from '../../scenarios/exchangeRates';
import { merchMoney } from '../logic/currencies';
import {
  budgetLines,
  cashRollups,
  defaultBudgetLine,
  existingBudgetLines,
  gbpValue,
  pushScenario,
  type ExistingBudgetLine,
  type PlannedBudgetLine,
  type ScenarioRow,
} from '../logic/pushPlan';
import type { Settlement } from '../logic/settlement';
import { entities, errorText, newId, type ShowDateRecord } from '../merchData';
import { MerchDialog, selectClass } from '../shared/MerchDialog';
import { pushMerch, pushToast, type LineChoice } from './pushMerch';
import type { MerchCashReceipt } from './showData';

const PAYMENTS = ['Cash', 'Credit card', 'Debit card', 'Bank transfer', 'Company card', 'Deducted at source'];
interface Rate {
  rate: number;
  dateUsed: string;
  source: string;
}

export function PushMerchDialog({
  tourId,
  date,
  settlement,
  receipts,
  onClose,
  onPushed,
}: {
  tourId: string;
  date: ShowDateRecord;
  settlement: Settlement;
  receipts: MerchCashReceipt[];
  onClose: () => void;
  onPushed: () => void;
}) {
  const scenarios = useQuery({ queryKey: ['budgetScenarios', tourId], queryFn: () => entities.BudgetScenario.filter({ tour_id: tourId }) });
  const cashEntries = useQuery({ queryKey: ['cashEntries', tourId], queryFn: () => entities.CashEntry.filter({ tour_id: tourId }) });
  const scenario = pushScenario((scenarios.data ?? []) as unknown as ScenarioRow[]);
  const budgetLineRows = useQuery({
    queryKey: ['budgetLineItems', tourId, scenario?.id ?? null],
    queryFn: async () => (await entities.BudgetLineItem.filter({ tour_id: tourId })) as unknown as ExistingBudgetLine[],
    enabled: scenarios.isSuccess,
  });
  const existing = existingBudgetLines(budgetLineRows.data ?? [], scenario?.id ?? null);
  const rollups = useMemo(
    () => cashRollups(settlement, date, (cashEntries.data ?? []) as Array<{ id: string; description?: string | null }>),
    [settlement, date, cashEntries.data],
  );
  const [cashTicked, setCashTicked] = useState<Record<string, boolean>>({});
  const [lines, setLines] = useState<PlannedBudgetLine[]>(() => budgetLines(settlement, receipts));
  const [choices, setChoices] = useState<Record<string, LineChoice>>(() =>
    Object.fromEntries(lines.filter((l) => l.kind !== 'income').map((l) => [l.key, { target: 'new', ...defaultBudgetLine(l.kind), payment: l.payment }])),
  );
  const currencies = [...new Set(lines.map((l) => l.currency).filter((c) => c !== 'GBP'))];
  const [rates, setRates] = useState<Record<string, Rate | null>>({});
  const [loadingRates, setLoadingRates] = useState(currencies.length > 0);
  const [pushing, setPushing] = useState(false);

  useEffect(() => {
    let live = true;
    void Promise.all(
      currencies.map(async (c) => [c, await fetchFxRate(c, 'GBP', date.date ?? null).catch(() => null)] as const),
    ).then((found) => {
      if (!live) return;
      setRates(Object.fromEntries(found));
      setLoadingRates(false);
    });
    return () => {
      live = false;
    };
    // Rates are looked up once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const rateOf = (c: string) => (c === 'GBP' ? 1 : (rates[c]?.rate ?? null));
  const ticked = lines.filter((l) => l.ticked);
  const gbpOf = (l: PlannedBudgetLine) => gbpValue(l.amount, l.currency, rateOf(l.currency));
  const sum = (list: PlannedBudgetLine[]) => list.reduce((total, l) => total.add(gbpOf(l) ?? Decimal.ZERO), Decimal.ZERO);
  const income = sum(ticked.filter((l) => l.kind === 'income'));
  const expense = sum(ticked.filter((l) => l.kind !== 'income'));
  const tickedRollups = rollups.filter((r) => cashTicked[r.currency] !== false);
  const nothing = ticked.length === 0 && tickedRollups.length === 0;
  const missingRate = ticked.some((l) => rateOf(l.currency) === null);

  async function push() {
    setPushing(true);
    try {
      if (ticked.length > 0 || tickedRollups.length > 0) {
        const level = orThrow(await remoteActions.call<number>('my_tour_level', { p_tour_id: tourId }, 'Checking your access to the tour'));
        if (Number(level) < 3) throw new Error("You can't write this tour's cash tracker or budget (ask a tour editor to push).");
      }
      const result = await pushMerch(
        {
          tourId,
          show: { id: date.id, venue_name: date.venue_name, name: date.name, date: date.date },
          scenarioId: scenario?.id ?? null,
          rollups: tickedRollups,
          lines,
          choices,
          existingLineIds: existing.map((l) => l.id),
          rates: Object.fromEntries(currencies.map((c) => [c, rateOf(c)])),
          today: localDay(new Date()),
        },
        {
          create: async (entity, record) => void (await entities[entity].create(record)),
          update: async (entity, id, changes) => void (await entities[entity].update(id, changes)),
          newId,
          now: () => new Date().toISOString(),
        },
      );
      onPushed();
      toast({ title: pushToast(result) });
      onClose();
    } catch (error) {
      onPushed();
      toast({ title: 'Push failed', description: errorText(error), variant: 'destructive' });
    } finally {
      setPushing(false);
    }
  }

  const setLine = (key: string, change: Partial<PlannedBudgetLine>) => setLines(lines.map((l) => (l.key === key ? { ...l, ...change } : l)));
  const setChoice = (key: string, change: Partial<LineChoice>) => setChoices({ ...choices, [key]: { ...choices[key], ...change } });
  const pushedAt = date.merch_pushed_to_budget_at ? new Date(date.merch_pushed_to_budget_at).toLocaleString('en-GB') : null;

  return (
    <MerchDialog title="Push merch" onClose={onClose} wide>
      <div className="grid gap-3 text-sm" data-testid="push-merch">
        <p className="text-muted-foreground">
          Tick what to push and where. Cash Tracker rows roll up a show&apos;s cash takings as one line per currency. Budget rows become Income or Expense entries (non-GBP
          amounts converted at the show-date FX rate).
        </p>
        {rollups.length === 0 && lines.length === 0 ? <p>Nothing to push yet — add some sales or deductions first.</p> : null}
        {rollups.length > 0 ? (
          <div className="grid gap-1">
            <h3 className="font-semibold">Cash Tracker {rollups.some((r) => r.existing) ? <span className="text-xs text-muted-foreground">Updates existing line</span> : null}</h3>
            {rollups.map((r) => (
              <label key={r.currency} className="flex items-center gap-2">
                <input type="checkbox" checked={cashTicked[r.currency] !== false} onChange={(e) => setCashTicked({ ...cashTicked, [r.currency]: e.target.checked })} />
                <span className="flex-1">Cash takings ({r.currency})</span>
                <span>{merchMoney(r.amount, r.currency)}</span>
                <span className="text-xs text-muted-foreground">{r.existing ? 'Replaces previous roll-up' : 'Adds one line to the cash tracker'}</span>
              </label>
            ))}
          </div>
        ) : null}
        {lines.length > 0 ? <h3 className="font-semibold">Budget</h3> : null}
        {loadingRates ? <p className="text-muted-foreground">Looking up live FX rates…</p> : null}
        {lines.map((line) => {
          const choice = choices[line.key];
          const gbp = gbpOf(line);
          const rate = rates[line.currency];
          return (
            <div key={line.key} className="grid gap-1 rounded-md border border-border p-2" data-testid="push-line">
              <label className="flex items-center gap-2">
                <input type="checkbox" checked={line.ticked} onChange={(e) => setLine(line.key, { ticked: e.target.checked })} aria-label={line.label} />
                <span className="flex-1">
                  {line.kind === 'income' ? 'Income' : 'Expense'} · {line.label}
                </span>
                <span>{merchMoney(line.amount, line.currency)}</span>
              </label>
              {line.hint ? <span className="text-xs text-muted-foreground">{line.hint}</span> : null}
              {line.currency !== 'GBP' ? (
                <span className="text-xs text-muted-foreground">
                  {rate ? `Rate ${rate.rate.toFixed(4)} · ${rate.dateUsed} (${rate.source})` : 'FX unavailable'}
                  {gbp ? ` ≈ £ ${gbp.toFixed(2)}` : ''}
                </span>
              ) : null}
              {line.ticked && choice ? (
                <div className="flex flex-wrap gap-2">
                  <select aria-label="→ Budget line" className={selectClass} value={choice.target} onChange={(e) => setChoice(line.key, { target: e.target.value })}>
                    <option value="new">+ New line…</option>
                    {existing.map((l) => (
                      <option key={l.id} value={l.id}>
                        {l.label}
                      </option>
                    ))}
                    <option value="none">Leave unallocated</option>
                  </select>
                  {choice.target === 'new' ? (
                    <>
                      <Input aria-label="Budget line name" className="w-48" value={choice.name} onChange={(e) => setChoice(line.key, { name: e.target.value })} />
                      <select aria-label="Category" className={selectClass} value={choice.category} onChange={(e) => setChoice(line.key, { category: e.target.value })}>
                        {BUDGET_CATEGORIES.map((c) => (
                          <option key={c.key} value={c.key}>
                            {c.label}
                          </option>
                        ))}
                      </select>
                    </>
                  ) : null}
                  <select aria-label="Payment" className={selectClass} value={choice.payment} onChange={(e) => setChoice(line.key, { payment: e.target.value })}>
                    {PAYMENTS.map((p) => (
                      <option key={p}>{p}</option>
                    ))}
                  </select>
                </div>
              ) : null}
            </div>
          );
        })}
        {pushedAt && ticked.length > 0 ? (
          <p className="rounded-md bg-amber-500/15 p-2">
            Already pushed to Budget on {pushedAt}. Pushing again will create duplicate Budget rows — delete the previous ones first if you don&apos;t want that. (Cash Tracker
            lines are safe — they update in place.)
          </p>
        ) : null}
        {lines.length > 0 ? (
          <div className="grid grid-cols-3 gap-2 text-xs">
            <span>Income £ {income.toFixed(2)}</span>
            <span>Expense £ {expense.toFixed(2)}</span>
            <span className="font-semibold">Net to Budget £ {income.sub(expense).toFixed(2)}</span>
          </div>
        ) : null}
        <Button className="justify-self-end" disabled={pushing || loadingRates || nothing || missingRate} onClick={() => void push()}>
          {pushing ? ' Pushing…' : 'Push '}
        </Button>
      </div>
    </MerchDialog>
  );
}
