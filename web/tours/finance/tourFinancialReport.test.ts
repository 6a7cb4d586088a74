import { expect, it } from 'vitest';
import type { ExpenseRecord } from '../../budget/model/records';
import type { TourRecord } from '../../store/entityMap';
import { financeFigures, type FinanceInputs } from './financeFigures';
import { budgetVariance, buildTourFinancialReport, coverStatus } from './tourFinancialReport';

const none: FinanceInputs = { salaries: [], accommodations: [], busExpenses: [], otherLines: [], expenses: [], incomes: [], commissionPercent: 0 };

it('a tour without income: a cover, then pages counted without it', () => {
  const tour = { id: 't', name: 'Autumn Run', artist_name: 'The Band', expected_income_gbp: 5000 } as TourRecord;
  const expenses = [{ id: 'e', amount: 1200, category: 'misc_expenses', created_at: '', updated_at: '' }] as ExpenseRecord[];
  const inputs = { ...none, otherLines: [{ total_cost: 1000, category: 'misc_expenses' }], expenses };
  const doc = buildTourFinancialReport({ tour, inputs, figures: financeFigures(inputs), expenses, incomes: [] });
  const pages = doc.getNumberOfPages();
  const text = doc.output();
  expect(text).toContain('(Tour Financial Report)');
  expect(text).toContain('(Status: Planning)');
  expect(text).toContain('(No income records found)');
  expect(text).toContain('(Over by £200.00)');
  for (let page = 1; page < pages; page++) expect(text).toContain(`(Page ${page} of ${pages - 1})`);
  expect(text).not.toContain(`(Page ${pages} of`);
});

it.each([[null, 'Planning'], ['', 'Planning'], ['active', 'Active'], ['offer', 'Offer']])('status %j prints %s', (status, shown) => {
  expect(coverStatus(status)).toBe(shown);
});

it.each<[number, number, string, boolean]>([
  [1000, 1200, 'Over by £200.00', true],
  [1000, 800, 'Under by £200.00', false],
  [1000, 1000, 'Under by £0.00', false],
])('budget %i, spent %i: %s', async (budget, spent, text, over) => {
  const { Decimal } = await import('../../budget/money');
  expect(budgetVariance(Decimal.from(budget), Decimal.from(spent))).toEqual({ text, over });
});
