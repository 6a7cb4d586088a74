// The Summary tab: the scenario's profit figures, the split between run cost and the band's own cost,
// budget notes, category health, the budget breakdown with contingency and the management commission.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { type Decimal, toDecimal } from '../money';
import { BUDGET_CATEGORIES } from '../model/categories';
import { pounds, profitText, varianceText, wholePounds } from '../model/display';
import type { ActualSources } from '../model/lineActual';
import { summaryFigures, budgetSettings } from '../model/profit';
import type { CustomCategoryRecord, ExpenseRecord, FundingSourceRecord, IncomeRecord, ScenarioRecord } from '../model/records';
import { type ContingencyType, type ScenarioLines, budgetPerDay, categoryFigures } from '../model/totals';
import { negativeClass, selectClass, textAreaClass } from '../editors/fieldStyles';
import { HEALTH_BAR, HEALTH_CLASSES, profitHealth, spendHealth } from './healthColours';
import { useBudgetNotes } from './useBudgetNotes';
import { toast } from '../../foundation/ui/toaster';
import { ReimbursementsPanel } from '../../scenarios/ReimbursementsPanel';
import { SummaryExports } from '../reports/SummaryExports';
import { ShareBudgetButton } from '../share/ShareBudgetButton';

interface Props {
  tour: TourRecord;
  scenario: ScenarioRecord | null;
  lines: ScenarioLines;
  incomes: readonly IncomeRecord[];
  sources: ActualSources;
  expenses: readonly ExpenseRecord[];
  fundingSources: readonly FundingSourceRecord[];
  customCategories: readonly CustomCategoryRecord[];
  canEdit: boolean;
  /** The chosen scenario id (also one not among the scenarios), for the exports. */
  scenarioId?: string | null;
}

type View = 'guaranteed' | 'potential' | 'actual';
const COMMISSIONS = [0, 5, 10, 15, 20];
const signed = (value: Decimal) => profitText(value);

export function BudgetSummaryTab(props: Props) {
  const queryClient = useQueryClient();
  const { tour, scenario } = props;
  const settings = budgetSettings(scenario, tour);
  const notes = useBudgetNotes(tour, scenario, props.canEdit);
  const [contingencyValue, setContingencyValue] = useState(settings.contingency.value.toString());
  const [view, setView] = useState<View>('actual');
  useEffect(() => {
    setContingencyValue(settings.contingency.value.toString());
    // Loaded again each time the chosen scenario changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [scenario?.id]);

  const saveSettings = async (scenarioFields: Record<string, unknown>, tourFields: Record<string, unknown>) => {
    if (scenario) {
      await appClient.entities.BudgetScenario.update(scenario.id, scenarioFields);
      await queryClient.invalidateQueries({ queryKey: ['scenarios', tour.id] });
    } else {
      await appClient.entities.Tour.update(tour.id, tourFields);
      await queryClient.invalidateQueries({ queryKey: ['tour', tour.id] });
    }
  };
  const setContingency = (type: ContingencyType, value: string) =>
    saveSettings({ contingency_type: type, contingency_value: Number(value) || 0 }, { contingency_type: type, contingency_value: Number(value) || 0 });

  const pct = settings.pct;
  const f = summaryFigures({
    lines: props.lines,
    incomes: props.incomes,
    fundingSources: props.fundingSources,
    expenses: props.expenses,
    sources: props.sources,
    contingency: settings.contingency,
    pct,
  });
  const usedPct = f.totalExpenses.isPositive() ? Math.round(f.actualSpent.div(f.totalExpenses, 12).mul(100).toNumber()) : null;
  const shown = { guaranteed: f.guaranteed, potential: f.potential, actual: f.live }[view];
  const explanation = {
    guaranteed: 'Guaranteed net income − budgeted expenses',
    potential: 'Projected net income − budgeted expenses',
    actual: 'Net income received − actual expenses',
  }[view];
  const perDay = budgetPerDay(f.totalExpenses, tour.start_date, tour.end_date);
  const rows = [
    ...BUDGET_CATEGORIES.map((c) => ({ key: c.key, label: c.label })),
    ...props.customCategories.map((c) => ({ key: c.key ?? '', label: c.label ?? c.key ?? '' })),
  ].map((row) => ({ ...row, ...categoryFigures(props.lines, row.key, props.sources) }));
  const contingencyType = settings.contingency.type;

  return (
    <div className="space-y-4" data-testid="budget-summary">
      <div className="grid gap-3 md:grid-cols-2">
        {[
          ['Guaranteed P/L', f.guaranteed.profit],
          ['Live P/L', f.live.profit],
        ].map(([label, value]) => (
          <div key={label as string} className={'rounded-xl border p-4 ' + HEALTH_CLASSES[profitHealth(value as Decimal, f.income.guaranteedGross, f.totalExpenses)]}>
            <div className="text-xs font-semibold uppercase text-muted-foreground">Budget snapshot · {label as string}</div>
            <div className="text-2xl font-bold" data-testid={label === 'Live P/L' ? 'summary-live' : 'summary-guaranteed'}>
              {signed(value as Decimal)}
            </div>
          </div>
        ))}
      </div>
      <p className="text-sm" data-testid="summary-hero-line">
        {wholePounds(f.income.guaranteedGross)} income · {wholePounds(f.totalExpenses)} budgeted · {wholePounds(f.actualSpent)} spent
        {usedPct !== null ? ` · ${usedPct}% used` : ''}
      </p>
      {f.externallyFunded.isPositive() ? (
        <p className="text-sm text-muted-foreground">
          {wholePounds(f.externallyFunded)} externally funded · band's share {wholePounds(f.bandCost)}
          {f.excluded.isPositive() ? ` · mgmt comm excludes ${wholePounds(f.excluded)}` : ''}
        </p>
      ) : null}
      {f.externallyFundedActual.isPositive() ? (
        <p className="text-sm text-muted-foreground">
          Of {wholePounds(f.actualSpent)} spent, {wholePounds(f.externallyFundedActual)} is externally funded — band's actual cost {wholePounds(f.bandActualCost)}
        </p>
      ) : null}
      {f.externallyFunded.isPositive() ? (
        <div className="grid grid-cols-3 gap-3 text-sm">
          <Figure label="Total Run Cost" value={pounds(f.totalExpenses)} />
          <Figure label="Externally Funded" value={pounds(f.externallyFunded)} />
          <Figure label="Band Cost" value={pounds(f.bandCost)} />
        </div>
      ) : null}
      <ReimbursementsPanel tourId={tour.id} lines={props.lines} fundingSources={props.fundingSources} canEdit={props.canEdit} />

      <Card>
        <CardHeader>
          <CardTitle>Budget Notes</CardTitle>
        </CardHeader>
        <CardContent>
          <textarea
            className={textAreaClass}
            aria-label="Budget Notes"
            placeholder="Add notes about this budget..."
            readOnly={!props.canEdit || notes.text === null}
            value={notes.text ?? ''}
            onChange={(e) => notes.setText(e.target.value)}
            onBlur={() => void notes.save().catch((error: unknown) => toast.error('Notes not saved', { description: error instanceof Error ? error.message : String(error) }))}
          />
        </CardContent>
      </Card>

      <Card>
        <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-2">
          <CardTitle>Profit Summary</CardTitle>
          <div className="flex gap-1" role="group" aria-label="Profit view">
            {(['guaranteed', 'potential', 'actual'] as const).map((v) => (
              <button
                key={v}
                type="button"
                className={'rounded-md px-3 py-1 text-sm ' + (view === v ? 'bg-primary text-primary-foreground' : 'bg-surface-raised')}
                onClick={() => setView(v)}
              >
                {v[0].toUpperCase() + v.slice(1)}
              </button>
            ))}
          </div>
        </CardHeader>
        <CardContent className="grid gap-3 sm:grid-cols-3">
          <Figure label="Gross Profit" value={signed(shown.gross)} hint={explanation.toLowerCase()} />
          <Figure
            label={`Mgmt Comms${pct.isPositive() ? ` (${pct.toString()}%)` : ''}`}
            value={shown.commission.isPositive() ? `−${pounds(shown.commission)}` : pounds(shown.commission)}
            hint={pct.isPositive() ? 'Calculated on gross profit' : 'Set % in Settings below'}
          />
          <Figure label="Net Profit" value={signed(shown.profit)} hint="After management commission" />
        </CardContent>
      </Card>

      <div className="grid gap-3 sm:grid-cols-2">
        <Card>
          <CardContent className="pt-4 text-sm">
            <div className="text-muted-foreground">Guaranteed Income (Gross)</div>
            <div className="text-xl font-semibold">{pounds(f.income.guaranteedGross)}</div>
            {f.income.potentialGross.isPositive() ? <div>+ Potential: {pounds(f.income.potentialGross)}</div> : null}
            <div className="text-muted-foreground">
              Net {pounds(f.income.projectedNet)} · Received {pounds(f.income.received)}
            </div>
          </CardContent>
        </Card>
        <Card>
          <CardContent className="pt-4 text-sm">
            <div className="text-muted-foreground">Total Expenses</div>
            <div className="text-xl font-semibold">{pounds(f.totalExpenses)}</div>
            <div className="text-muted-foreground">Actual spent {pounds(f.actualSpent)}</div>
            {perDay ? <div className="text-muted-foreground">{pounds(perDay.perDay)}/day over {perDay.days} days</div> : null}
          </CardContent>
        </Card>
      </div>

      {rows.some((r) => r.budgeted.isPositive()) ? (
        <Card>
          <CardHeader>
            <CardTitle>Category Health</CardTitle>
            <p className="text-xs text-muted-foreground">Colour reflects % of budget spent</p>
          </CardHeader>
          <CardContent className="grid gap-2 sm:grid-cols-2 lg:grid-cols-3">
            {rows
              .filter((r) => r.budgeted.isPositive())
              .map((r) => {
                const percent = r.actual.div(r.budgeted, 12).mul(100).toNumber();
                const health = spendHealth(percent);
                const shownPercent = Math.min(100, Math.max(0, Math.round(percent)));
                return (
                  <div key={r.key} className={'rounded-lg border p-3 text-sm ' + HEALTH_CLASSES[health]}>
                    <div className="flex justify-between font-medium">
                      <span>{r.label}</span>
                      <span>{shownPercent}%</span>
                    </div>
                    <div className="text-muted-foreground">{wholePounds(r.budgeted)}</div>
                    <div className="my-1 h-1.5 rounded bg-muted">
                      <div className={'h-1.5 rounded ' + HEALTH_BAR[health]} style={{ width: `${shownPercent}%` }} />
                    </div>
                    <div className="text-xs">
                      {wholePounds(r.actual)} spent · {r.variance.isNegative() ? '−' : '+'}
                      {wholePounds(r.variance.abs())}
                    </div>
                  </div>
                );
              })}
          </CardContent>
        </Card>
      ) : null}

      <Card>
        <CardHeader>
          <CardTitle>Budget Breakdown</CardTitle>
        </CardHeader>
        <CardContent className="overflow-x-auto">
          <table className="w-full text-sm" data-testid="budget-breakdown">
            <thead>
              <tr className="text-left text-muted-foreground">
                <th className="py-1 font-medium">Category</th>
                <th className="py-1 text-right font-medium">Budgeted</th>
                <th className="py-1 text-right font-medium">Actual</th>
                <th className="py-1 text-right font-medium">Variance</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <BreakdownRow key={r.key} label={r.label} budgeted={r.budgeted} actual={r.actual} />
              ))}
              <BreakdownRow label="Subtotal" budgeted={f.subtotal} actual={f.actualSpent} strong />
              <tr className="border-t border-border">
                <td className="py-1">
                  Contingency
                  {props.canEdit ? (
                    <span className="ml-2 inline-flex items-center gap-1">
                      <select
                        aria-label="Contingency type"
                        className={selectClass + ' h-8 w-36'}
                        value={contingencyType}
                        onChange={(e) => {
                          const type = e.target.value as ContingencyType;
                          if (type === 'none') setContingencyValue('0');
                          void setContingency(type, type === 'none' ? '0' : contingencyValue);
                        }}
                      >
                        <option value="none">None</option>
                        <option value="percentage">Percentage</option>
                        <option value="fixed">Fixed Amount</option>
                      </select>
                      {contingencyType !== 'none' ? (
                        <>
                          {contingencyType === 'fixed' ? '£' : null}
                          <Input
                            aria-label="Contingency value"
                            className="h-8 w-24"
                            type="number"
                            placeholder={contingencyType === 'fixed' ? '1000' : '10'}
                            value={contingencyValue}
                            onChange={(e) => setContingencyValue(e.target.value)}
                            onBlur={() => void setContingency(contingencyType, contingencyValue)}
                          />
                          {contingencyType === 'percentage' ? '%' : null}
                        </>
                      ) : null}
                    </span>
                  ) : null}
                </td>
                <td className="py-1 text-right">{pounds(f.contingency)}</td>
                <td className="py-1 text-right">—</td>
                <td className="py-1 text-right">—</td>
              </tr>
              <BreakdownRow label="Total Expenses" budgeted={f.totalExpenses} actual={f.actualSpent} strong />
            </tbody>
          </table>
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>Management Commission</CardTitle>
        </CardHeader>
        <CardContent className="space-y-2 text-sm">
          {/* Those who may edit choose the percentage; everyone else reads it. */}
          {props.canEdit ? (
            <div className="flex flex-wrap gap-1">
              {COMMISSIONS.map((value) => (
                <button
                  key={value}
                  type="button"
                  aria-pressed={pct.equals(value)}
                  className={'rounded-md px-3 py-1 ' + (pct.equals(value) ? 'bg-primary text-primary-foreground' : 'bg-surface-raised')}
                  onClick={() => void saveSettings({ management_commission_pct: value }, { management_commission_percent: value })}
                >
                  {value}%
                </button>
              ))}
            </div>
          ) : (
            <p className="font-medium">{pct.toString()}%</p>
          )}
          {pct.isPositive() ? (
            <ul className="text-muted-foreground">
              <li>On Guaranteed P/L: {pounds(f.guaranteed.commission)}</li>
              <li>On Potential P/L: {pounds(f.potential.commission)}</li>
              <li>On Actual P/L: {pounds(f.live.commission)}</li>
            </ul>
          ) : (
            <p className="text-muted-foreground">No commission set</p>
          )}
        </CardContent>
      </Card>
      <SummaryExports tour={tour} scenarioId={props.scenarioId ?? scenario?.id ?? null} />
      {props.canEdit ? <div className="flex flex-wrap gap-2"><ShareBudgetButton tourId={tour.id} currentScenarioId={scenario?.id ?? null} /></div> : null}
    </div>
  );
}

function Figure({ label, value, hint }: { label: string; value: string; hint?: string }) {
  return (
    <div className="rounded-lg border border-border bg-surface p-3">
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className={'text-lg font-semibold ' + (value.startsWith('-') ? negativeClass : '')}>{value}</div>
      {hint ? <div className="text-xs text-muted-foreground">{hint}</div> : null}
    </div>
  );
}

function BreakdownRow({ label, budgeted, actual, strong }: { label: string; budgeted: Decimal; actual: Decimal; strong?: boolean }) {
  const variance = varianceText(toDecimal(budgeted).sub(actual));
  return (
    <tr className={'border-t border-border ' + (strong ? 'font-semibold' : '')}>
      <td className="py-1">{label}</td>
      <td className="py-1 text-right">{pounds(budgeted)}</td>
      <td className="py-1 text-right">{pounds(actual)}</td>
      <td className={'py-1 text-right ' + (variance.negative ? negativeClass : '')}>{variance.text}</td>
    </tr>
  );
}
