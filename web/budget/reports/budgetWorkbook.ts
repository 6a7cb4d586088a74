// The budget workbook: a summary whose totals and profit lines are live formulas, then one sheet per group of
// cost lines and, when they have rows, the income, the actual expenses and the cash. Every formula cell also
// carries the result it computes, so a reader that does not recalculate still shows the figure.
import ExcelJS from 'exceljs';
import { unmarked } from '../../documents/exports/internalMarkers';
import { Decimal, type DecimalInput, sumDecimals, toDecimal } from '../money';
import { BUDGET_CATEGORIES } from '../model/categories';
import { BUS_EXPENSE_TYPES, busExpenseTypeLabel } from '../model/busExpenseTypes';
import { lineActual } from '../model/lineActual';
import { commissionOn } from '../model/profit';
import type { BudgetItemLine, IncomeRecord } from '../model/records';
import { categoryFigures } from '../model/totals';
import type { BudgetReport } from './budgetReport';
import { accommodationActual, busUnits, dayOf, expenseOriginal, groupConsolidatedAccommodation, isForeignIncome, reportDay } from './reportRows';
import { cellAmount, truncateToCents } from './reportMoney';

export const MONEY_FORMAT = '"£"#,##0.00';
const AMOUNT_FORMAT = '#,##0.00';
const RATE_FORMAT = '0.0000';
const VAT_FACTOR = '1.2';

/** Signs a stored receipt address for the workbook; answers the address itself when it cannot. */
export type LinkSigner = (reference: string) => Promise<string>;

type Value = ExcelJS.CellValue;
const money = (value: DecimalInput | null | undefined) => cellAmount(value);
const formula = (text: string, result: DecimalInput): ExcelJS.CellFormulaValue => ({ formula: text, result: truncateToCents(result).toNumber() });
const spaced = (value: unknown) => (typeof value === 'string' ? value.replace(/_/g, ' ') : '');
const vatLabel = (value: unknown) => spaced(value || 'no_vat');

/** The workbook's income rule: the split's nets when either is above 0, else `net_income_gbp` as guaranteed. */
function workbookIncome(income: IncomeRecord): { guaranteed: Decimal; potential: Decimal } {
  const g = toDecimal(income.guaranteed_net_gbp);
  const p = toDecimal(income.potential_net_gbp);
  if (g.isPositive() || p.isPositive()) return { guaranteed: g, potential: p };
  return { guaranteed: toDecimal(income.net_income_gbp), potential: Decimal.ZERO };
}

/** A budgeted cell: the live formula when it reproduces the stored total, else the stored total itself. */
function budgetedCell(text: string, computed: Decimal, stored: DecimalInput | null | undefined, plusVat: boolean): Value {
  const withVat = plusVat ? computed.mul(VAT_FACTOR) : computed;
  const total = toDecimal(stored);
  if (!withVat.roundCents().equals(total.roundCents())) return money(total);
  return formula(plusVat ? `(${text})*${VAT_FACTOR}` : text, withVat);
}

class SheetWriter {
  row = 0;
  constructor(readonly sheet: ExcelJS.Worksheet) {}
  add(values: Value[], options: { bold?: boolean; formats?: Record<number, string> } = {}): number {
    this.row += 1;
    const row = this.sheet.getRow(this.row);
    values.forEach((value, index) => {
      if (value === undefined) return;
      const cell = row.getCell(index + 1);
      // The app's own markers (a merch push's "[merch:…]") are never written into a cell.
      cell.value = typeof value === 'string' ? unmarked(value) : value;
      const format = options.formats?.[index + 1];
      if (format) cell.numFmt = format;
      if (options.bold) cell.font = { bold: true };
    });
    return this.row;
  }
  blank(): void {
    this.row += 1;
  }
}

/** Money columns (1-based) formatted "£" #,##0.00. */
const moneyAt = (...columns: number[]) => Object.fromEntries(columns.map((c) => [c, MONEY_FORMAT]));

function summarySheet(workbook: ExcelJS.Workbook, report: BudgetReport): void {
  const { tour, figures, lines, sources, incomes } = report;
  const sheet = workbook.addWorksheet('Summary');
  sheet.columns = [{ width: 34 }, { width: 18 }, { width: 18 }, { width: 18 }, { width: 14 }];
  const w = new SheetWriter(sheet);
  w.add([report.artistName + ' - ' + (tour.name ?? '')], { bold: true });
  sheet.mergeCells('A1:E1');
  const dates = [reportDay(tour.start_date), reportDay(tour.end_date)].filter(Boolean).join(' - ');
  w.add([dates + ' | ' + (report.scenarioName ?? 'Default Budget')]);
  sheet.mergeCells('A2:E2');
  w.blank();
  w.add(['FINANCIAL OVERVIEW'], { bold: true });
  const income = incomes.map(workbookIncome);
  const guaranteed = truncateToCents(sumDecimals(income.map((i) => i.guaranteed)));
  const potential = truncateToCents(sumDecimals(income.map((i) => i.potential)));
  const received = truncateToCents(sumDecimals(incomes.map((i) => toDecimal(i.actual_received_gbp))));
  const gRow = w.add(['Guaranteed Income', money(guaranteed)], { formats: moneyAt(2) });
  const pRow = w.add(['Potential Income', money(potential)], { formats: moneyAt(2) });
  w.add(['Total Projected Income', formula(`B${gRow}+B${pRow}`, guaranteed.add(potential))], { formats: moneyAt(2), bold: true });
  const rRow = w.add(['Actual Received', money(received)], { formats: moneyAt(2) });
  w.blank();

  w.add(['EXPENSES', 'Budgeted', 'Actual', 'Variance'], { bold: true });
  let budgetedSum = Decimal.ZERO;
  let actualSum = Decimal.ZERO;
  const first = w.row + 1;
  for (const category of BUDGET_CATEGORIES) {
    const f = categoryFigures(lines, category.key, sources);
    const b = truncateToCents(f.budgeted);
    const a = truncateToCents(f.actual);
    budgetedSum = budgetedSum.add(b);
    actualSum = actualSum.add(a);
    const r = w.row + 1;
    w.add([category.label, money(b), money(a), formula(`B${r}-C${r}`, b.sub(a))], { formats: moneyAt(2, 3, 4) });
  }
  const lastActual = w.row;
  if (report.contingency.type !== 'none') {
    const label = report.contingency.type === 'percentage' ? `Contingency (${report.contingency.value.toString()}%)` : 'Contingency (Fixed)';
    const c = truncateToCents(figures.contingency);
    budgetedSum = budgetedSum.add(c);
    w.add([label, money(c), '-', '-'], { formats: moneyAt(2) });
  }
  const t = w.row + 1;
  w.add(
    ['TOTAL EXPENSES', formula(`SUM(B${first}:B${w.row})`, budgetedSum), formula(`SUM(C${first}:C${lastActual})`, actualSum), formula(`B${t}-C${t}`, budgetedSum.sub(actualSum))],
    { formats: moneyAt(2, 3, 4), bold: true },
  );
  w.blank();

  const pct = report.pct;
  w.add(['BREAKDOWN', 'Budgeted', 'Actual', 'Variance'], { bold: true });
  const sum = (pick: (i: IncomeRecord) => unknown) => truncateToCents(sumDecimals(incomes.map((i) => toDecimal(pick(i) as DecimalInput))));
  const agent = [sum((i) => i.agent_commission_amount_gbp), sum((i) => i.actual_agent_commission_gbp)];
  const wht = [sum((i) => i.withholding_tax_amount_gbp), sum((i) => i.actual_wht_gbp)];
  const agentRow = w.add(['Agent Comms', money(agent[0]), money(agent[1]), money(agent[0].sub(agent[1]))], { formats: moneyAt(2, 3, 4) });
  const whtRow = w.add(['WHT', money(wht[0]), money(wht[1]), money(wht[0].sub(wht[1]))], { formats: moneyAt(2, 3, 4) });
  const commG = truncateToCents(commissionOn(guaranteed.sub(figures.totalExpenses), pct));
  const commActual = truncateToCents(commissionOn(received.sub(agent[1]).sub(wht[1]).sub(figures.actualSpent), pct));
  w.add(['Mgmt Comm (Guaranteed)', money(commG), money(commActual), money(commG.sub(commActual))], { formats: moneyAt(2, 3, 4) });
  w.add(['Mgmt Comm (Potential)', money(commissionOn(guaranteed.add(potential).sub(figures.totalExpenses), pct)), '—', '—'], { formats: moneyAt(2) });
  w.blank();

  w.add(['PROFIT & LOSS', 'Before Commission', pct.isZero() ? 'Commission' : `Commission (${pct.toString()}%)`, 'After Commission'], { bold: true });
  const totalBudgeted = budgetedSum;
  const profitRow = (label: string, text: string, before: Decimal) => {
    const r = w.row + 1;
    const commission = pct.isZero() ? Decimal.ZERO : commissionOn(before, pct).neg();
    const commissionCell = pct.isZero() ? formula('0', 0) : formula(`-IF(B${r}>0,B${r}*${pct.toString()}/100,0)`, commission);
    w.add([label, formula(text, before), commissionCell, formula(`B${r}+C${r}`, truncateToCents(before).add(truncateToCents(commission)))], { formats: moneyAt(2, 3, 4) });
  };
  profitRow('Guaranteed P/L', `B${gRow}-B${t}`, guaranteed.sub(totalBudgeted));
  profitRow('Potential P/L', `B${gRow}+B${pRow}-B${t}`, guaranteed.add(potential).sub(totalBudgeted));
  profitRow('Actual P/L', `B${rRow}-C${agentRow}-C${whtRow}-C${t}`, received.sub(agent[1]).sub(wht[1]).sub(actualSum));
}

function salariesSheet(workbook: ExcelJS.Workbook, report: BudgetReport): void {
  const sheet = workbook.addWorksheet('Salaries');
  sheet.columns = [24, 18, 12, 8, 12, 11, 14, 14, 14, 30].map((width) => ({ width }));
  const w = new SheetWriter(sheet);
  w.add(['SALARIES'], { bold: true });
  w.add(['Crew Name', 'Role', 'Show Rate', 'Shows', 'Travel Rate', 'Travel Days', 'Budgeted', 'Actual', 'Variance', 'Notes'], { bold: true });
  const first = w.row + 1;
  let budgeted = Decimal.ZERO;
  let actual = Decimal.ZERO;
  for (const line of report.lines.salaries) {
    const r = w.row + 1;
    const computed = toDecimal(line.show_day_rate).mul(toDecimal(line.number_of_show_days)).add(toDecimal(line.travel_day_rate).mul(toDecimal(line.number_of_travel_days)));
    const a = truncateToCents(lineActual('salary', line.id, report.sources));
    const b = truncateToCents(line.total_cost);
    budgeted = budgeted.add(b);
    actual = actual.add(a);
    w.add(
      [line.crew_name ?? '', line.role ?? '', money(line.show_day_rate), toDecimal(line.number_of_show_days).toNumber(), money(line.travel_day_rate), toDecimal(line.number_of_travel_days).toNumber(),
        budgetedCell(`C${r}*D${r}+E${r}*F${r}`, computed, line.total_cost, false), money(a), formula(`G${r}-H${r}`, b.sub(a)), line.notes ?? ''],
      { formats: moneyAt(3, 5, 7, 8, 9) },
    );
  }
  totalRow(w, 'TOTAL', first, ['G', 'H', 'I'], [budgeted, actual, budgeted.sub(actual)]);
  const perDiems = report.lines.budgetItems.filter((l) => l.category === 'per_diems');
  if (perDiems.length === 0) return;
  w.blank();
  w.add(['PER DIEMS'], { bold: true });
  w.add(['Name', '', 'Rate', 'Days', '', '', 'Budgeted', 'Actual', 'Variance', 'Notes'], { bold: true });
  const start = w.row + 1;
  let pb = Decimal.ZERO;
  let pa = Decimal.ZERO;
  for (const line of perDiems) {
    const r = w.row + 1;
    const a = truncateToCents(lineActual('budget_line_item', line.id, report.sources));
    const b = truncateToCents(line.total_cost);
    pb = pb.add(b);
    pa = pa.add(a);
    w.add(
      [line.description ?? '', '', money(line.unit_cost), toDecimal(line.quantity).toNumber(), '', '', budgetedCell(`C${r}*D${r}`, toDecimal(line.unit_cost).mul(toDecimal(line.quantity)), line.total_cost, line.vat_treatment === 'plus_vat'),
        money(a), formula(`G${r}-H${r}`, b.sub(a)), line.notes ?? ''],
      { formats: moneyAt(3, 7, 8, 9) },
    );
  }
  totalRow(w, 'TOTAL PER DIEMS', start, ['G', 'H', 'I'], [pb, pa, pb.sub(pa)]);
}

/** A closing row of sums over the rows from `first` up to the last one written. */
function totalRow(w: SheetWriter, label: string, first: number, columns: string[], results: Decimal[]): void {
  const last = w.row;
  const letters = 'ABCDEFGHIJKLMNOP';
  const values: Value[] = [label];
  columns.forEach((column, index) => {
    values[letters.indexOf(column)] = last >= first ? formula(`SUM(${column}${first}:${column}${last})`, results[index]) : formula('0', 0);
  });
  w.add(values, { bold: true, formats: moneyAt(...columns.map((c) => letters.indexOf(c) + 1)) });
}

function accommodationSheet(workbook: ExcelJS.Workbook, report: BudgetReport): void {
  const sheet = workbook.addWorksheet('Accommodation');
  sheet.columns = [26, 20, 22, 8, 12, 8, 14, 14, 14, 16, 12, 30].map((width) => ({ width }));
  const w = new SheetWriter(sheet);
  w.add(['ACCOMMODATION'], { bold: true });
  w.add(['Date', 'Location', 'Hotel', 'Rooms', 'Rate/Room', 'Nights', 'Budgeted', 'Actual', 'Variance', 'VAT Treatment', 'VAT Amount', 'Notes'], { bold: true });
  const first = w.row + 1;
  const sums = [Decimal.ZERO, Decimal.ZERO, Decimal.ZERO];
  for (const row of groupConsolidatedAccommodation(report.lines.accommodations)) {
    const r = w.row + 1;
    const line = row.first;
    const grouped = row.nights.length > 1;
    const date = grouped ? [reportDay(row.firstDate), reportDay(row.lastDate)].join(' - ') : reportDay(row.firstDate);
    const nights = grouped ? row.nights.length : 1;
    const computed = toDecimal(line.number_of_rooms).mul(toDecimal(line.rate_per_room)).mul(nights);
    const b = truncateToCents(row.total);
    const a = truncateToCents(accommodationActual(row, report.sources));
    const vat = truncateToCents(row.vat);
    sums[0] = sums[0].add(b);
    sums[1] = sums[1].add(a);
    sums[2] = sums[2].add(vat);
    w.add(
      [date, line.location ?? '', line.hotel_name ?? '', toDecimal(line.number_of_rooms).toNumber(), money(line.rate_per_room), nights,
        budgetedCell(`D${r}*E${r}*F${r}`, computed, row.total, line.vat_treatment === 'plus_vat'), money(a), formula(`G${r}-H${r}`, b.sub(a)), vatLabel(line.vat_treatment), money(vat), line.notes ?? ''],
      { formats: moneyAt(5, 7, 8, 9, 11) },
    );
  }
  totalRow(w, 'TOTAL', first, ['G', 'H', 'I', 'K'], [sums[0], sums[1], sums[0].sub(sums[1]), sums[2]]);
}

function busSheet(workbook: ExcelJS.Workbook, report: BudgetReport): void {
  const sheet = workbook.addWorksheet('Bus & Trucking');
  sheet.columns = [24, 26, 12, 12, 10, 14, 14, 14, 16, 12, 30].map((width) => ({ width }));
  const w = new SheetWriter(sheet);
  w.add(['BUS AND TRUCKING EXPENSES'], { bold: true });
  w.add(['Expense Type', 'Description', 'Date', 'Unit Cost', 'Units', 'Budgeted', 'Actual', 'Variance', 'VAT Treatment', 'VAT Amount', 'Notes'], { bold: true });
  const first = w.row + 1;
  const sums = [Decimal.ZERO, Decimal.ZERO, Decimal.ZERO];
  for (const line of report.lines.busExpenses) {
    const r = w.row + 1;
    const { unitCost, units } = busUnits(line, { withFixedCost: true });
    const b = truncateToCents(line.total_cost);
    const a = truncateToCents(lineActual('bus_expense', line.id, report.sources));
    const vat = truncateToCents(line.vat_amount);
    sums[0] = sums[0].add(b);
    sums[1] = sums[1].add(a);
    sums[2] = sums[2].add(vat);
    const live = unitCost !== null && line.expense_type !== 'mileage';
    const type = line.expense_type === 'custom' || BUDGET_BUS_KEYS.has(line.expense_type ?? '') ? busExpenseTypeLabel(line) : spaced(line.expense_type);
    w.add(
      [type, line.description || line.custom_expense_type || '', reportDay(line.date), unitCost === null ? '' : money(unitCost), units.toNumber(),
        live ? budgetedCell(`D${r}*E${r}`, (unitCost as Decimal).mul(units), line.total_cost, line.vat_treatment === 'plus_vat') : money(line.total_cost),
        money(a), formula(`F${r}-G${r}`, b.sub(a)), vatLabel(line.vat_treatment), money(vat), line.notes ?? ''],
      { formats: moneyAt(4, 6, 7, 8, 10) },
    );
  }
  totalRow(w, 'TOTAL', first, ['F', 'G', 'H', 'J'], [sums[0], sums[1], sums[0].sub(sums[1]), sums[2]]);
}

const BUDGET_BUS_KEYS = new Set(BUS_EXPENSE_TYPES.map((t) => t.key));

const OTHER_GROUPS = [
  ['airfares_ground_transport', 'Airfares & Ground Transport'],
  ['production_expenses', 'Production Expenses'],
  ['production_rehearsal_expenses', 'Production Rehearsal Expenses'],
  ['misc_expenses', 'Miscellaneous Expenses'],
] as const;

function otherSheet(workbook: ExcelJS.Workbook, report: BudgetReport): void {
  const sheet = workbook.addWorksheet('Other Expenses');
  sheet.columns = [30, 4, 12, 8, 14, 14, 14, 16, 12, 30].map((width) => ({ width }));
  const w = new SheetWriter(sheet);
  w.add(['OTHER BUDGET LINE ITEMS'], { bold: true });
  for (const [key, label] of OTHER_GROUPS) {
    const items: BudgetItemLine[] = report.lines.budgetItems.filter((l) => l.category === key);
    if (items.length === 0) continue;
    w.add([label], { bold: true });
    w.add(['Description', '', 'Unit Cost', 'Qty', 'Budgeted', 'Actual', 'Variance', 'VAT Treatment', 'VAT Amount', 'Notes'], { bold: true });
    const first = w.row + 1;
    const sums = [Decimal.ZERO, Decimal.ZERO, Decimal.ZERO];
    for (const line of items) {
      const r = w.row + 1;
      const b = truncateToCents(line.total_cost);
      const a = truncateToCents(lineActual('budget_line_item', line.id, report.sources));
      const vat = truncateToCents(line.vat_amount);
      sums[0] = sums[0].add(b);
      sums[1] = sums[1].add(a);
      sums[2] = sums[2].add(vat);
      w.add(
        [line.description ?? '', '', money(line.unit_cost), toDecimal(line.quantity).toNumber(),
          budgetedCell(`C${r}*D${r}`, toDecimal(line.unit_cost).mul(toDecimal(line.quantity)), line.total_cost, line.vat_treatment === 'plus_vat'),
          money(a), formula(`E${r}-F${r}`, b.sub(a)), vatLabel(line.vat_treatment), money(vat), line.notes ?? ''],
        { formats: moneyAt(3, 5, 6, 7, 9) },
      );
    }
    totalRow(w, 'Total ' + label, first, ['E', 'F', 'G', 'I'], [sums[0], sums[1], sums[0].sub(sums[1]), sums[2]]);
    w.blank();
  }
}

function incomeSheet(workbook: ExcelJS.Workbook, report: BudgetReport): void {
  if (report.incomes.length === 0) return;
  const sheet = workbook.addWorksheet('Income');
  sheet.columns = [12, 26, 20, 9, 13, 13, 9, 14, 12, 12, 14, 14, 14, 12, 14].map((width) => ({ width }));
  const w = new SheetWriter(sheet);
  w.add(['INCOME'], { bold: true });
  w.add(['Date', 'Description', 'Location', 'Currency', 'Guaranteed', 'Potential', 'Rate', 'Total GBP', 'WHT', 'Agent Comm', 'Net Guaranteed', 'Net Potential', 'Actual Received', 'Actual WHT', 'Actual Agent Comm'], { bold: true });
  const first = w.row + 1;
  const gbpFields = ['amount_gbp', 'withholding_tax_amount_gbp', 'agent_commission_amount_gbp', 'guaranteed_net_gbp', 'potential_net_gbp', 'actual_received_gbp', 'actual_wht_gbp', 'actual_agent_commission_gbp'] as const;
  const sums = gbpFields.map(() => Decimal.ZERO);
  const incomes = [...report.incomes].sort((a, b) => (dayOf(a.date) < dayOf(b.date) ? -1 : dayOf(a.date) > dayOf(b.date) ? 1 : 0));
  for (const income of incomes) {
    const rule = workbookIncome(income);
    const gbp = gbpFields.map((field, index) => {
      const value = index === 3 || index === 4 ? (index === 3 ? rule.guaranteed : rule.potential) : truncateToCents(income[field] as DecimalInput);
      sums[index] = sums[index].add(truncateToCents(value));
      return money(value);
    });
    const localOf = (own: DecimalInput | null | undefined, net: Decimal) => {
      const stored = toDecimal(own);
      if (!stored.isZero()) return stored.toNumber();
      return net.isPositive() ? toDecimal(income.amount).toNumber() : 0;
    };
    w.add(
      [reportDay(income.date), income.description ?? '', income.location ?? '', income.currency || 'GBP',
        localOf(income.guaranteed_amount, rule.guaranteed),
        localOf(income.potential_amount, rule.potential),
        isForeignIncome(income) ? toDecimal(income.exchange_rate_to_gbp).toNumber() : '-',
        gbp[0], gbp[1], gbp[2], gbp[3], gbp[4], gbp[5], gbp[6], gbp[7]],
      { formats: { 5: AMOUNT_FORMAT, 6: AMOUNT_FORMAT, 7: RATE_FORMAT, ...moneyAt(8, 9, 10, 11, 12, 13, 14, 15) } },
    );
  }
  totalRow(w, 'TOTAL', first, ['H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'], sums);
}

async function expensesSheet(workbook: ExcelJS.Workbook, report: BudgetReport, sign: LinkSigner): Promise<void> {
  if (report.expenses.length === 0) return;
  const sheet = workbook.addWorksheet('Actual Expenses');
  sheet.columns = [12, 18, 22, 28, 14, 16, 14, 10].map((width) => ({ width }));
  const w = new SheetWriter(sheet);
  w.add(['ACTUAL EXPENSES'], { bold: true });
  w.add(['Date', 'Category', 'Vendor', 'Description', 'Payment', 'Original', 'GBP Amount', 'Receipt'], { bold: true });
  const first = w.row + 1;
  let total = Decimal.ZERO;
  const expenses = [...report.expenses].sort((a, b) => (expenseDay(a) < expenseDay(b) ? -1 : expenseDay(a) > expenseDay(b) ? 1 : 0));
  for (const expense of expenses) {
    const original = expenseOriginal(expense);
    const shown = original && !original.rate.equals(1) ? `${original.currency} ${original.amount.toFixed(2)}` : '-';
    const receipt: Value = expense.receipt_url ? { text: 'Receipt', hyperlink: await sign(expense.receipt_url) } : '—';
    total = total.add(truncateToCents(expense.amount));
    w.add([reportDay(expenseDay(expense)), spaced(expense.category), expense.vendor ?? '', expense.description ?? '', spaced(expense.payment_method), shown, money(expense.amount), receipt], { formats: moneyAt(7) });
  }
  totalRow(w, 'TOTAL', first, ['G'], [total]);
}

const expenseDay = (expense: { expense_date?: string | null; date?: string | null }) => dayOf(expense.expense_date || expense.date);

function cashSheet(workbook: ExcelJS.Workbook, report: BudgetReport): void {
  if (report.cashEntries.length === 0) return;
  const sheet = workbook.addWorksheet('Cash Tracker');
  sheet.columns = [12, 30, 10, 14].map((width) => ({ width }));
  const w = new SheetWriter(sheet);
  w.add(['CASH TRACKER'], { bold: true });
  w.add(['Date', 'Description', 'Currency', 'Amount GBP'], { bold: true });
  const first = w.row + 1;
  let total = Decimal.ZERO;
  for (const entry of report.cashEntries) {
    total = total.add(truncateToCents(entry.amount as DecimalInput));
    w.add([reportDay(entry.date), String(entry.description ?? ''), String(entry.currency ?? 'GBP'), money(entry.amount as DecimalInput)], { formats: moneyAt(4) });
  }
  totalRow(w, 'TOTAL', first, ['D'], [total]);
}

export async function buildBudgetWorkbook(report: BudgetReport, sign: LinkSigner, now: Date = new Date()): Promise<ExcelJS.Workbook> {
  const workbook = new ExcelJS.Workbook();
  workbook.creator = 'Tourvane';
  workbook.created = now;
  summarySheet(workbook, report);
  salariesSheet(workbook, report);
  accommodationSheet(workbook, report);
  busSheet(workbook, report);
  otherSheet(workbook, report);
  incomeSheet(workbook, report);
  await expensesSheet(workbook, report, sign);
  cashSheet(workbook, report);
  return workbook;
}
