import { describe, expect, it } from 'vitest';
import type { BudgetNoteRecord, CustomCategoryRecord, ExpenseRecord } from '../../budget/model/records';
import type { TourRecord } from '../../store/entityMap';
import { financeFigures, type FinanceInputs } from './financeFigures';
import { budgetVariance, buildTourFinancialReport, coverStatus } from './tourFinancialReport';
import { diskPdfFonts } from '../../documents/pdf/testing/diskFonts';
import { pdfLiteralText } from '../../documents/pdf/testing/pdfLiteralText';

const none: FinanceInputs = { salaries: [], accommodations: [], busExpenses: [], otherLines: [], expenses: [], incomes: [], commissionPercent: 0 };

it('a tour without income: a cover, then pages counted without it', async () => {
  const tour = { id: 't', name: 'Autumn Run', artist_name: 'The Band', expected_income_gbp: 5000 } as TourRecord;
  const expenses = [{ id: 'e', amount: 1200, category: 'misc_expenses', created_at: '', updated_at: '' }] as ExpenseRecord[];
  const inputs = { ...none, otherLines: [{ total_cost: 1000, category: 'misc_expenses' }], expenses };
  const doc = buildTourFinancialReport({ tour, inputs, figures: financeFigures(inputs), expenses, incomes: [] }, diskPdfFonts());
  const pages = doc.getNumberOfPages();
  const text = await pdfLiteralText(doc);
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

describe('the detailed budget and the VAT items', () => {
  const tour = { id: 't', name: 'Summer Run', artist_name: 'The Band', status: 'active' } as TourRecord;
  const lines = {
    salaries: [
      { id: 's2', crew_name: 'Alex', role: 'Tour Manager', total_cost: 800, order: 1 },
      { id: 's1', crew_name: 'Sam', role: null, total_cost: 500, order: 0, notes: 'own notes' },
    ],
    accommodations: [
      { id: 'a1', date: '2026-06-01', location: 'Berlin', hotel_name: 'Adlon', number_of_rooms: 2, rate_per_room: 100, total_cost: 240, vat_amount: 40, vat_treatment: 'plus_vat', is_consolidated: true, bulk_group_id: 'g', order: 0 },
      { id: 'a2', date: '2026-06-02', location: 'Berlin', hotel_name: 'Adlon', number_of_rooms: 2, rate_per_room: 100, total_cost: 240, vat_amount: 40, vat_treatment: 'plus_vat', is_consolidated: true, bulk_group_id: 'g', order: 1 },
      { id: 'a3', date: '2026-06-04', location: 'Hamburg', hotel_name: '', number_of_rooms: 1, rate_per_room: 90, total_cost: 90, order: 2 },
    ],
    busExpenses: [{ id: 'b1', expense_type: 'sleeper_bus', description: 'Nightliner', date: '2026-06-01', total_cost: 1500, vat_amount: 250, vat_treatment: 'inclusive' }],
    otherLines: [
      { id: 'p1', category: 'per_diems', description: 'Per Diems - Sam', quantity: 5, unit_cost: 30, total_cost: 150 },
      { id: 'm1', category: 'merch_stand', description: 'Stand hire', quantity: 1, unit_cost: 60.5, total_cost: 60.5, vat_amount: 10.08 },
    ],
  };
  const expenses = [
    { id: 'e1', category: 'salaries', description: 'Wages Sam week 1', amount: 300 },
    { id: 'e2', category: 'salaries', description: 'Wages Alex', amount: 1000 },
    { id: 'e3', category: 'salaries', description: 'Wages sam week 2', amount: 999 },
  ] as ExpenseRecord[];
  const inputs: FinanceInputs = { ...none, ...lines, expenses };
  const customCategories = [{ id: 'c', key: 'merch_stand', label: 'Merch Stand' }] as CustomCategoryRecord[];
  const budgetNotes = [
    { id: 'n1', line_item_type: 'salary', line_item_id: 's2', note: 'Joins in Berlin' },
    { id: 'n2', line_item_type: 'salary', line_item_id: 's2', note: 'Flies home early' },
  ] as BudgetNoteRecord[];
  const report = (over: Partial<Parameters<typeof buildTourFinancialReport>[0]> = {}) => {
    const input = { tour, inputs, figures: financeFigures(inputs), expenses, incomes: [], customCategories, budgetNotes, ...over };
    return pdfLiteralText(buildTourFinancialReport(input, diskPdfFonts()));
  };

  it('comes after the budget against actual and before the income', async () => {
    const text = await report();
    const order = ['(Budget vs Actual Analysis)', '(Detailed Budget Breakdown)', '(Income Detail)', '(VAT Breakdown)', '(Detailed VAT Items)'].map((title) => text.indexOf(title));
    expect(order.every((at) => at > 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
  });

  it.each([
    ['salaries in line order, the role or a dash, the actual from expenses naming the crew member', ['(Sam)', '(£500.00)', '(£300.00)', '(£200.00)', '(own notes)', '(Alex)', '(Tour Manager)', '(£1,000.00)']],
    ['a line thread joined in place of its own notes', ['(Joins in Berlin · Flies home early)']],
    ['per diems with quantity and unit cost', ['(Per Diems - Sam)', '(5)', '(£30.00)', '(£150.00)']],
    ['a consolidated stay as one row with its nights', ['(1 Jun 2026 - 2 Jun 2026 \\(2n\\))', '(£480.00)', '(Hamburg)', '(4 Jun 2026)']],
    ['bus lines with their type in words', ['(Sleeper Bus)', '(Nightliner)', '(£1,500.00)']],
    ['a custom category with the item columns', ['(Merch Stand)', '(Stand hire)', '(£60.50)']],
    ['the VAT items, described and treated', ['(Adlon \\(1 Jun 2026\\))', '(Plus VAT)', '(£40.00)', '(Inclusive)', '(£250.00)', '(£10.08)']],
  ])('%s', async (_, shown) => {
    const text = await report();
    for (const piece of shown) expect(text).toContain(piece);
  });

  it('leaves out kinds of line without lines and says when no line carries VAT', async () => {
    const bare: FinanceInputs = { ...none, salaries: [{ id: 's', crew_name: 'Sam', total_cost: 100 } as never] };
    const text = await report({ inputs: bare, figures: financeFigures(bare), expenses: [] });
    const breakdown = text.slice(text.indexOf('(Detailed Budget Breakdown)'), text.indexOf('(Income Detail)'));
    expect(breakdown).toContain('(Crew Member)');
    for (const title of ['(Per Diems)', '(Hotel)', '(Type)', '(Unit Cost)']) expect(breakdown).not.toContain(title);
    expect(text).toContain('(No VAT items recorded)');
  });

  it('lists custom categories in the VAT summary and counts every line in the budget summary', async () => {
    const text = await report();
    expect(text.slice(text.indexOf('(VAT Summary by Category)'))).toMatch(/\(Merch Stand\)[\s\S]*\(TOTAL\)/);
    expect(text).toMatch(/\(TOTAL BUDGETED\)[^(]*\(8\)/);
  });
});
