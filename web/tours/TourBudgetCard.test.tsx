// The budgeting tour card against the budget model: each figure of the default and of a named scenario is
// what the budget page's functions give for the same records, and the card opens the tour on the chosen one.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { type Decimal, formatCurrency } from '../budget/money';
import { scenarioMoney } from '../budget/model/scenarioMoney';
import { tourCardFigures } from './budgetCard/cardFigures';

type Row = Record<string, unknown>;
const rows = vi.hoisted(() => ({}) as Record<string, Row[]>);
vi.mock('../app/wiring/appClient', () => ({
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

/** The budget page's figures for a scenario (`scenarioMoney`, the function the page itself calls). */
function pageFigures(scenarioId: string) {
  const scenario = ((rows.BudgetScenario ?? []) as never[]).find((s: Row) => s.id === scenarioId) ?? null;
  const r = (name: string) => (rows[name] ?? []) as never[];
  return scenarioMoney({
    tour: TOUR,
    scenario,
    rows: { salaries: r('SalaryLineItem'), accommodations: r('AccommodationLineItem'), busExpenses: r('BusExpenseLineItem'), budgetItems: r('BudgetLineItem'), incomes: r('Income') },
    expenses: r('Expense'),
    fundingSources: [],
    sources: { manualActuals: [], adjustments: [], allocations: [] },
  });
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
    ['the default scenario', DEFAULT_ID],
    ['a named scenario, with its own commission', NAMED_ID],
  ])('figures of %s are the budget model’s', (_name, scenarioId) => {
    fixture();
    const page = pageFigures(scenarioId);
    const card = tourCardFigures({ tour: TOUR, hasIncome: true, model: page.figures, pct: page.settings.pct });
    expect(card.costs.toString()).toBe(page.figures.totalExpenses.toString());
    expect([card.result, card.commission, card.projected].map(String)).toEqual([page.figures.potential.gross, page.figures.potential.commission, page.figures.potential.profit].map(String));
    expect([card.spent, card.live].map(String)).toEqual([page.figures.actualSpent, page.figures.live.profit].map(String));
  });

  it('without income records the net income is expected − tax − commission', () => {
    const page = pageFigures(DEFAULT_ID);
    const figures = tourCardFigures({ tour: TOUR, hasIncome: false, model: page.figures, pct: 20 });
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

    const byDefault = pageFigures(DEFAULT_ID).figures;
    await waitFor(() => expect(figures.textContent).toContain(`Projected Profit${pounds(byDefault.potential.profit)}`));
    expect(figures.textContent).toContain(`Live Profit${pounds(byDefault.live.profit)}`);
    expect(figures.textContent).toContain(`Income £${(8200.55).toLocaleString()}`); // net, else the amount in GBP
    expect(figures.textContent).toContain('Spent £0'); // nothing set against a budget line yet
    expect(link.getAttribute('href')).toBe('/tour-detail?id=t1');

    fireEvent.change(selector, { target: { value: NAMED_ID } });
    const named = pageFigures(NAMED_ID).figures;
    expect(named.potential.profit.isNegative()).toBe(true);
    await waitFor(() => expect(figures.textContent).toContain(`Projected Loss${pounds(named.potential.profit)}`));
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
