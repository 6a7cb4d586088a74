// One tour, two scenarios, income copied into the second: the budget page (header and Summary, both from
// `scenarioMoney`), the tour detail page and the budgeting tour card show the same figures for the same
// scenario, and no screen counts the copied income twice.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { scenarioMoney } from '../../budget/model/scenarioMoney';
import type { ScenarioRecord } from '../../budget/model/records';
import { financeTiles } from './financeFigures';

type Row = Record<string, unknown>;
const rows = vi.hoisted(() => ({}) as Record<string, Row[]>);
vi.mock('../../app/wiring/appClient', () => ({
  appClient: {
    entities: new Proxy(
      {},
      { get: (_target, name: string) => ({ filter: async (query: Row) => (rows[name] ?? []).filter((row) => row.tour_id === query.tour_id) }) },
    ),
  },
}));
const { useTourFinance } = await import('./useTourFinance');
const { useTourCardFigures } = await import('../budgetCard/useTourCardFigures');

const TOUR = { id: 't1', name: 'Zima 2027: Łódź → 東京', artist_name: 'Zoë & the Łódź Lights', management_commission_percent: 10, start_date: '2027-01-10' };
const DEFAULT_ID = 'scenario-default';
const ARENA_ID = 'scenario-arena';
const show = (id: string, scenario: string, net: number, gross: number) => ({ id, tour_id: 't1', scenario_id: scenario, net_income_gbp: net, amount_gbp: gross, withholding_tax_amount_gbp: gross - net });

function fixture() {
  Object.assign(rows, {
    BudgetScenario: [
      { id: DEFAULT_ID, tour_id: 't1', name: 'Default Budget', is_default: true },
      { id: ARENA_ID, tour_id: 't1', name: 'Arena', is_default: false },
    ],
    SalaryLineItem: [
      { id: 's1', tour_id: 't1', total_cost: 500, scenario_id: DEFAULT_ID },
      { id: 's2', tour_id: 't1', total_cost: 800, scenario_id: ARENA_ID },
    ],
    // "Also copy income records": each show once in each scenario.
    Income: [show('i1', DEFAULT_ID, 1000, 1200), show('i2', DEFAULT_ID, 2000, 2500), show('c1', ARENA_ID, 1000, 1200), show('c2', ARENA_ID, 2000, 2500)],
    // Not yet set against any budget line: the budget page spends nothing of it.
    Expense: [{ id: 'e1', tour_id: 't1', amount: 8.72, category: 'misc_expenses', currency: 'PLN' }],
  });
}

function wrapper({ children }: { children: ReactNode }) {
  return <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>{children}</QueryClientProvider>;
}

/** The budget page's figures (its header; its Summary is given the same lines and income). */
function budgetPage(scenarioId: string) {
  const scenario = rows.BudgetScenario.find((s) => s.id === scenarioId) as ScenarioRecord;
  return scenarioMoney({
    tour: TOUR,
    scenario,
    rows: { salaries: rows.SalaryLineItem, incomes: rows.Income as never[] },
    expenses: rows.Expense as never[],
    fundingSources: [],
    sources: { manualActuals: [], adjustments: [], allocations: [] },
  }).figures;
}

afterEach(() => {
  for (const key of Object.keys(rows)) delete rows[key];
  localStorage.clear();
});

describe('one figure per figure for a tour with two scenarios and copied income', () => {
  it.each([
    ['the default scenario', DEFAULT_ID, null, ['Gross Income (GBP): £3,700.00', 'Tax Withheld: £700.00', 'Net Income: £3,000.00', 'Expenses: £0.00', 'Live Profit: £0.00', 'Projected Profit: £2,250.00']],
    ['the copied scenario', ARENA_ID, ARENA_ID, ['Gross Income (GBP): £3,700.00', 'Tax Withheld: £700.00', 'Net Income: £3,000.00', 'Expenses: £0.00', 'Live Profit: £0.00', 'Projected Profit: £1,980.00']],
  ])('%s', async (_name, scenarioId, requested, tiles) => {
    fixture();
    const page = budgetPage(scenarioId);

    const detail = renderHook(() => useTourFinance(TOUR as never, requested), { wrapper });
    await waitFor(() => expect(detail.result.current.scenarioId).toBe(scenarioId));
    await waitFor(() => expect(detail.result.current.incomes).toHaveLength(2));
    expect(financeTiles(detail.result.current.figures).map((t) => `${t.label}: ${t.value}`)).toEqual(tiles);
    expect(detail.result.current.figures.liveResult.toString()).toBe(page.live.profit.toString());
    expect(detail.result.current.figures.projectedResult.sub(detail.result.current.figures.commission).toString()).toBe(page.potential.profit.toString());
    expect(detail.result.current.figures.spent.toString()).toBe(page.actualSpent.toString());

    const card = renderHook(() => useTourCardFigures(TOUR), { wrapper });
    await waitFor(() => expect(card.result.current.figures.incomeShown.toString()).toBe('3000'));
    if (scenarioId !== DEFAULT_ID) {
      card.result.current.choose(scenarioId);
      await waitFor(() => expect(card.result.current.chosen?.id).toBe(scenarioId));
    }
    await waitFor(() => expect(card.result.current.figures.projected.toString()).toBe(page.potential.profit.toString()));
    expect(card.result.current.figures.live.toString()).toBe(page.live.profit.toString());
    expect(card.result.current.figures.spent.toString()).toBe(page.actualSpent.toString());
    expect(card.result.current.figures.costs.toString()).toBe(page.totalExpenses.toString());
  });
});
