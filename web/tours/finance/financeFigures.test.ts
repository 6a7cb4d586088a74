// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { budgetSummaryRows, financeFigures, financeTiles, type FinanceInputs } from './financeFigures';

const none: FinanceInputs = { salaries: [], accommodations: [], busExpenses: [], otherLines: [], expenses: [], incomes: [], commissionPercent: 0 };

describe('the projected result at the foot of the budget summary', () => {
  it.each<[string, FinanceInputs, Array<[string, string]>]>([
    ['a loss of 500: no commission row', { ...none, salaries: [{ total_cost: 1500 }], incomes: [{ net_income_gbp: 1000 }], commissionPercent: 10 },
      [['PROJECTED PROFIT/LOSS (before mgmt commission)', '-£500.00'], ['NET PROJECTED LOSS', '£500.00']]],
    ['a profit of 1,000 at 10 %', { ...none, otherLines: [{ total_cost: 500, category: 'misc_expenses' }], incomes: [{ net_income_gbp: 1500 }], commissionPercent: 10 },
      [['PROJECTED PROFIT/LOSS (before mgmt commission)', '£1,000.00'], ['Management Commission', '-£100.00'], ['NET PROJECTED PROFIT', '£900.00']]],
    ['a profit at no commission set', { ...none, incomes: [{ net_income_gbp: 200 }], commissionPercent: null },
      [['PROJECTED PROFIT/LOSS (before mgmt commission)', '£200.00'], ['Management Commission', '-£0.00'], ['NET PROJECTED PROFIT', '£200.00']]],
  ])('%s', (_name, inputs, foot) => {
    const rows = budgetSummaryRows(inputs);
    expect(rows.slice(rows.findIndex((r) => r.kind === 'result')).map((r) => [r.label, r.budgeted])).toEqual(foot);
  });
});

it('category rows compare the scenario lines with the expenses of that category', () => {
  const rows = budgetSummaryRows({
    ...none,
    accommodations: [{ total_cost: 300 }],
    otherLines: [{ total_cost: 1000, category: 'misc_expenses' }, { total_cost: 50, category: 'per_diems' }],
    expenses: [{ amount: 1200, category: 'misc_expenses' }, { amount: 20, category: 'per_diems' }],
    incomes: [{ net_income_gbp: 4000, actual_received_gbp: 3500 }],
  });
  const byLabel = Object.fromEntries(rows.map((r) => [r.label, [r.budgeted, r.actual, r.variance, r.good]]));
  expect(byLabel['Net Show Income']).toEqual(['£4,000.00', '£3,500.00', '£500.00', false]);
  expect(byLabel.Misc).toEqual(['£1,000.00', '£1,200.00', '£200.00', false]);
  expect(byLabel['Per Diems']).toEqual(['£50.00', '£20.00', '£30.00', true]);
  expect(byLabel.Accommodation).toEqual(['£300.00', '£0.00', '£300.00', true]);
  expect(byLabel['TOTAL EXPENSES']).toEqual(['£1,350.00', '£1,220.00', '£130.00', true]);
});

it('the six tiles', () => {
  const f = financeFigures({
    ...none,
    salaries: [{ total_cost: 1000 }],
    expenses: [{ amount: 25.5 }, { amount: '74.50' }],
    incomes: [{ amount_gbp: 3000, withholding_tax_amount_gbp: 600, net_income_gbp: 2400 }, { amount: 100 }],
    commissionPercent: 15,
  });
  expect(financeTiles(f).map((t) => `${t.label}: ${t.value}`)).toEqual([
    'Gross Income (GBP): £3,100.00', 'Tax Withheld: £600.00', 'Net Income: £2,500.00', 'Expenses: £100.00', 'Live Profit: £2,400.00', 'Projected Profit: £1,190.00',
  ]);
});
