import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { buildBudgetWorkbook, MONEY_FORMAT } from './budgetWorkbook';
import { workbookFileName } from './reportFileNames';
import { item, reportOf } from './testing/reportFixture';
import type { BudgetReport } from './budgetReport';

const keepLinks = async (reference: string) => reference;

/** The workbook written to bytes and read back, as a reader of the file sees it. */
async function readBack(report: BudgetReport): Promise<ExcelJS.Workbook> {
  const bytes = await (await buildBudgetWorkbook(report, keepLinks)).xlsx.writeBuffer();
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(bytes);
  return workbook;
}

/** The row whose first cell reads `label`. */
function rowOf(sheet: ExcelJS.Worksheet, label: string): ExcelJS.Row {
  let found: ExcelJS.Row | null = null;
  sheet.eachRow((row) => {
    if (!found && row.getCell(1).value === label) found = row;
  });
  if (!found) throw new Error('no row ' + label);
  return found;
}

/** A cell's figure: its value, or the result a formula cell carries. */
const figure = (cell: ExcelJS.Cell) => (typeof cell.value === 'object' && cell.value && 'formula' in cell.value ? cell.value.result : cell.value);

describe('the budget workbook', () => {
  it.each([
    [10.999, 10.99],
    [19.99, 19.99],
    [-0.001, -0.01],
  ])('a line of %s is written as %s in the "£" format', async (total, shown) => {
    const book = await readBack(reportOf({ lines: { budgetItems: [item('Taxi', 'misc_expenses', { unit_cost: total, total_cost: total })] } }));
    const line = rowOf(book.getWorksheet('Other Expenses')!, 'Taxi');
    expect(figure(line.getCell(5))).toBe(shown);
    expect(line.getCell(5).numFmt).toBe(MONEY_FORMAT);
    expect(figure(rowOf(book.getWorksheet('Summary')!, 'Misc Expenses').getCell(2))).toBe(shown);
  });

  it('without income, expenses or cash it has the five sheets of the budget only', async () => {
    const book = await readBack(reportOf());
    expect(book.worksheets.map((s) => s.name)).toEqual(['Summary', 'Salaries', 'Accommodation', 'Bus & Trucking', 'Other Expenses']);
    expect(book.creator).toBe('Tourvane');
  });

  it('a mileage line of 240 miles at 1.50 shows its unit cost, units and stored total', async () => {
    const mileage = { id: 'm', tour_id: 'tour-1', expense_type: 'mileage', miles_driven: 240, diesel_price_per_litre: 1.5, calculated_diesel_cost: 68.19, total_cost: 68.19 };
    const row = rowOf((await readBack(reportOf({ lines: { busExpenses: [mileage] } }))).getWorksheet('Bus & Trucking')!, 'Mileage');
    expect([row.getCell(4).value, row.getCell(5).value, row.getCell(6).value]).toEqual([1.5, 240, 68.19]);
  });

  it('totals and profit lines are formulas that carry their results', async () => {
    const report = reportOf({
      lines: {
        salaries: [{ id: 's', tour_id: 'tour-1', crew_name: 'Ada', show_day_rate: 250, number_of_show_days: 3, travel_day_rate: 100, number_of_travel_days: 1.5, total_cost: 900 }],
        budgetItems: [item('Van', 'misc_expenses', { unit_cost: 100, total_cost: 120, vat_treatment: 'plus_vat' })],
      },
      incomes: [{ id: 'i', tour_id: 'tour-1', amount_gbp: 2000, net_income_gbp: 2000, actual_received_gbp: 500 }],
      scenarios: [{ id: 'scn-1', tour_id: 'tour-1', name: 'Default Budget', is_default: true, management_commission_pct: 10 }],
    });
    const book = await readBack(report);
    const summary = book.getWorksheet('Summary')!;
    const total = rowOf(summary, 'TOTAL EXPENSES');
    expect(total.getCell(2).value).toMatchObject({ formula: expect.stringMatching(/^SUM\(B\d+:B\d+\)$/), result: 1020 });
    const guaranteed = rowOf(summary, 'Guaranteed P/L');
    expect([figure(guaranteed.getCell(2)), figure(guaranteed.getCell(3)), figure(guaranteed.getCell(4))]).toEqual([980, -98, 882]);
    expect(guaranteed.getCell(3).value).toMatchObject({ formula: expect.stringContaining('IF(') });
    expect(figure(rowOf(summary, 'Actual P/L').getCell(2))).toBe(500);
    const salary = rowOf(book.getWorksheet('Salaries')!, 'Ada');
    expect(salary.getCell(7).value).toMatchObject({ formula: expect.stringMatching(/C\d+\*D\d+\+E\d+\*F\d+/), result: 900 });
    const van = rowOf(book.getWorksheet('Other Expenses')!, 'Van');
    expect(van.getCell(5).value).toMatchObject({ formula: expect.stringContaining('*1.2'), result: 120 });
  });

  it('an entry in EUR at 0.85 shows its rate with four decimals; the sheets after it follow their rows', async () => {
    const report = reportOf({
      incomes: [{ id: 'i', tour_id: 'tour-1', date: '2025-06-02', currency: 'EUR', exchange_rate_to_gbp: 0.85, guaranteed_amount: 10000, amount_gbp: 8500, guaranteed_net_gbp: 6757.5 }],
      expenses: [{ id: 'e', tour_id: 'tour-1', amount: 85, original_currency: 'EUR', original_amount: 100, exchange_rate_to_gbp: 0.85, receipt_url: 'https://files.example/r.jpg', expense_date: '2025-06-02', payment_method: 'credit_card' }],
    });
    const book = await readBack(report);
    expect(book.worksheets.map((s) => s.name).slice(5)).toEqual(['Income', 'Actual Expenses']);
    const entry = book.getWorksheet('Income')!.getRow(3);
    expect([entry.getCell(4).value, entry.getCell(5).value, entry.getCell(7).value, entry.getCell(7).numFmt, entry.getCell(11).value]).toEqual(['EUR', 10000, 0.85, '0.0000', 6757.5]);
    const spent = book.getWorksheet('Actual Expenses')!.getRow(3);
    expect([spent.getCell(5).value, spent.getCell(6).value, spent.getCell(7).value]).toEqual(['credit card', 'EUR 100.00', 85]);
    expect(spent.getCell(8).value).toMatchObject({ text: 'Receipt', hyperlink: 'https://files.example/r.jpg' });
  });

  it.each([
    ['Summer Run', 'Acoustic', 'Summer Run - Budget (Acoustic).xlsx'],
    ['Summer Run', null, 'Summer Run - Budget.xlsx'],
  ])('%s with scenario %s is saved as %s', (tour, scenario, name) => expect(workbookFileName(tour, scenario)).toBe(name));
});
