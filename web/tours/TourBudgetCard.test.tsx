// The budgeting tour card against the budget model: each figure of the default and of a named scenario is
// what the budget page's functions give for the same records, and the card opens the tour on the chosen one.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Decimal, formatCurrency } from '../budget/money';
import { projectedOf, summaryFigures } from '../budget/model/profit';
import { linesOfScenario } from '../budget/model/scenarioLines';
import type { ScenarioLines } from '../budget/model/totals';
import { tourCardFigures } from './budgetCard/cardFigures';

type Row = Record<string, unknown>;
const rows = vi.hoisted(() => ({}) as Record<string, Row[]>);
vi.mock('../store/appClient', () => ({
  appClient: {
    entities: new Proxy(
      {},
      { get: (_target, name: string) => ({ filter: async (query: Row) => (rows[name] ?? []).filter((row) => row.tour_id === query.tour_id) }) },
    ),
  },
}));
const { TourBudgetCard } = await import('./TourBudgetCard');

const TOUR = { id: 't1', name: 'Winter Halls', artist_name: 'The Lanterns', status: 'planning', management_commission_percent: 20, expected_income_gbp: 50000, expected_tax_rate: 20, expected_commission_rate: 10 };
const DEFAULT_ID = 'scenario-default';
const NAMED_ID = 'scenario-arena';

function fixture() {
  Object.assign(rows, {
    BudgetScenario: [
      { id: NAMED_ID, tour_id: 't1', name: 'Arena Upgrade', is_default: false, management_commission_pct: 15 },
      { id: DEFAULT_ID, tour_id: 't1', name: 'Default Budget', is_default: true },
      { id: 'scenario-b', tour_id: 't1', name: 'Acoustic', is_default: false },
    ],
    SalaryLineItem: [
      { id: 's1', tour_id: 't1', total_cost: 1000.1 },
      { id: 's2', tour_id: 't1', total_cost: 200.2, scenario_id: DEFAULT_ID },
      { id: 's3', tour_id: 't1', total_cost: 9000, scenario_id: NAMED_ID },
    ],
    AccommodationLineItem: [{ id: 'a1', tour_id: 't1', total_cost: 333.33 }],
    BusExpenseLineItem: [{ id: 'b1', tour_id: 't1', total_cost: 4000, scenario_id: NAMED_ID }],
    BudgetLineItem: [
      { id: 'i1', tour_id: 't1', total_cost: 0.1, category: 'misc_expenses' },
      { id: 'i2', tour_id: 't1', total_cost: 0.2, category: 'misc_expenses', scenario_id: NAMED_ID },
    ],
    Income: [
      { id: 'n1', tour_id: 't1', net_income_gbp: 7000.45, amount_gbp: 9000 },
      { id: 'n2', tour_id: 't1', amount_gbp: 1200.1 },
      { id: 'n3', tour_id: 't1', amount: 99.99 },
    ],
    Expense: [
      { id: 'e1', tour_id: 't1', amount: 1500.3 },
      { id: 'e2', tour_id: 't1', amount: 0.1 },
    ],
  });
}

function linesOf(scenarioId: string, isDefault: boolean): ScenarioLines {
  const of = (name: string) => linesOfScenario(rows[name] as Row[], scenarioId, isDefault) as never[];
  return { salaries: of('SalaryLineItem'), accommodations: of('AccommodationLineItem'), busExpenses: of('BusExpenseLineItem'), budgetItems: of('BudgetLineItem') };
}

/** The budget page's figures for a scenario: its subtotal and the projected result of `projectedOf`. */
function modelFigures(lines: ScenarioLines, pct: number) {
  const costs = summaryFigures({
    lines,
    incomes: [],
    fundingSources: [],
    expenses: [],
    sources: { manualActuals: [], adjustments: [], allocations: [] },
    contingency: { type: 'none', value: Decimal.ZERO },
    pct,
  }).subtotal;
  const netIncome = Decimal.from('7000.45'); // only one income record carries a net income
  return { costs, netIncome, ...projectedOf(netIncome, costs, pct) };
}

const pounds = (value: Decimal) => formatCurrency(value.abs().roundCents(), 'GBP');

function show() {
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <MemoryRouter>
        <TourBudgetCard tour={TOUR} isAdmin onStatusChange={() => {}} />
      </MemoryRouter>
    </QueryClientProvider>,
  );
  return screen.getByTestId('tour-card');
}

afterEach(() => {
  cleanup();
  for (const key of Object.keys(rows)) delete rows[key];
});

describe('TourBudgetCard', () => {
  it.each([
    ['the default scenario', DEFAULT_ID, true, 20],
    ['a named scenario, with its own commission', NAMED_ID, false, 15],
  ])('figures of %s are the budget model’s', (_name, scenarioId, isDefault, pct) => {
    fixture();
    const lines = linesOf(scenarioId, isDefault);
    const card = tourCardFigures({ tour: TOUR, lines, incomes: rows.Income, expenses: rows.Expense, pct });
    const model = modelFigures(lines, pct);
    expect(card.costs.toString()).toBe(model.costs.toString());
    expect(card.netIncome.toString()).toBe(model.netIncome.toString());
    expect([card.result, card.commission, card.projected].map(String)).toEqual([model.result, model.commission, model.projected].map(String));
    expect(card.incomeShown.toString()).toBe('8300.54'); // net, else amount in GBP, else amount
    expect(card.spent.toString()).toBe('1500.4');
    expect(card.live.toString()).toBe('6800.14');
  });

  it('without income records the net income is expected − tax − commission', () => {
    const figures = tourCardFigures({ tour: TOUR, lines: { salaries: [], accommodations: [], busExpenses: [], budgetItems: [] }, incomes: [], expenses: [], pct: 20 });
    expect(figures.netIncome.toString()).toBe('36000'); // 50,000 − 20% tax, then − 10% commission
    expect([figures.commission, figures.projected].map(String)).toEqual(['7200', '28800']);
  });

  it('shows the chosen scenario’s figures and opens the tour on it', async () => {
    fixture();
    const card = show();
    const selector = await within(card).findByRole('combobox', { name: 'Scenario of Winter Halls' });
    expect(within(selector).getAllByRole('option').map((o) => o.textContent)).toEqual(['Default Budget', 'Acoustic', 'Arena Upgrade']);
    const link = within(card).getByRole('link', { name: 'Open Winter Halls' });
    const figures = within(card).getByTestId('tour-card-figures');

    const byDefault = modelFigures(linesOf(DEFAULT_ID, true), 20);
    await waitFor(() => expect(figures.textContent).toContain(`Projected Profit${pounds(byDefault.projected)}`));
    expect(figures.textContent).toContain(`Live Profit${pounds(Decimal.from('6800.14'))}`);
    expect(figures.textContent).toContain(`Income £${(8300.54).toLocaleString()}`);
    expect(figures.textContent).toContain(`Spent £${(1500.4).toLocaleString()}`);
    expect(link.getAttribute('href')).toBe('/tour-detail?id=t1');

    fireEvent.change(selector, { target: { value: NAMED_ID } });
    const named = modelFigures(linesOf(NAMED_ID, false), 15);
    expect(named.projected.isNegative()).toBe(true);
    await waitFor(() => expect(figures.textContent).toContain(`Projected Loss${pounds(named.projected)}`));
    expect(link.getAttribute('href')).toBe(`/tour-detail?id=t1&scenario=${NAMED_ID}`);
    expect(within(card).queryByRole('combobox', { name: 'Status of Winter Halls' })).toBeNull();
  });

  it('a tour without scenarios shows its status in the selector’s place', async () => {
    fixture();
    rows.BudgetScenario = [{ id: DEFAULT_ID, tour_id: 't1', name: 'Default Budget', is_default: true }];
    const card = show();
    await within(card).findByRole('combobox', { name: 'Status of Winter Halls' });
    await waitFor(() => expect(within(card).getByTestId('tour-card-figures').textContent).toContain('Projected Profit'));
    expect(within(card).queryByRole('combobox', { name: /Scenario of/ })).toBeNull();
  });
});
