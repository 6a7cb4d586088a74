// The tour financial report's line-by-line tables: the detailed budget breakdown (one table per kind of line
// that has lines, in the budget's order), the categories beyond the three typed ones, and the lines carrying VAT.
import { Decimal, sumDecimals } from '../../budget/money';
import type { LineType } from '../../budget/model/categories';
import type {
  AccommodationLine,
  BudgetItemLine,
  BudgetNoteRecord,
  BusExpenseLine,
  CustomCategoryRecord,
  ExpenseRecord,
  SalaryLine,
} from '../../budget/model/records';
import { groupConsolidatedAccommodation, lineNotesText } from '../../budget/reports/reportRows';
import type { FinanceInputs } from './financeFigures';
import { reportDay, reportFigure, reportPounds, titleOfKey } from './tourFinancialReportText';

export interface ReportTable {
  title: string;
  head: string[];
  body: string[][];
}

export interface ReportLines {
  inputs: FinanceInputs;
  expenses: readonly ExpenseRecord[];
  customCategories: readonly CustomCategoryRecord[];
  budgetNotes: readonly BudgetNoteRecord[];
}

/** A category listed by budget line items: its key and the label the report gives it. */
export interface ItemCategory {
  key: string;
  label: string;
}

/** The budget-vs-actual and VAT rows after the three typed categories, then each custom category. */
const ANALYSIS_CATEGORIES: readonly ItemCategory[] = [
  { key: 'per_diems', label: 'Per Diems' },
  { key: 'airfares_ground_transport', label: 'Airfares & Transport' },
  { key: 'misc_expenses', label: 'Misc Expenses' },
  { key: 'production_expenses', label: 'Production' },
  { key: 'production_rehearsal_expenses', label: 'Rehearsal' },
];

/** The breakdown's item tables after salaries, per diems, accommodation and bus, then each custom category. */
const BREAKDOWN_CATEGORIES: readonly ItemCategory[] = [
  { key: 'airfares_ground_transport', label: 'Airfares & Ground Transport' },
  { key: 'production_expenses', label: 'Production Expenses' },
  { key: 'production_rehearsal_expenses', label: 'Production Rehearsal Expenses' },
  { key: 'misc_expenses', label: 'Miscellaneous Expenses' },
];

const customOf = (categories: readonly CustomCategoryRecord[]): ItemCategory[] =>
  categories.filter((c) => c.key).map((c) => ({ key: c.key as string, label: c.label || (c.key as string) }));

export const analysisCategories = (custom: readonly CustomCategoryRecord[]): ItemCategory[] => [...ANALYSIS_CATEGORIES, ...customOf(custom)];

const byOrder = <T extends { order?: number | null }>(lines: readonly T[]): T[] => [...lines].sort((a, b) => (a.order ?? 0) - (b.order ?? 0));

const lineTotal = (line: { total_cost?: unknown }) => reportFigure(line.total_cost);

/** What salary-category expenses naming the crew member in their description add up to. */
function salaryActual(crewName: string, expenses: readonly ExpenseRecord[]): Decimal {
  if (!crewName) return Decimal.ZERO;
  return sumDecimals(expenses.filter((e) => e.category === 'salaries' && (e.description ?? '').includes(crewName)).map((e) => reportFigure(e.amount)));
}

function itemTable(title: string, lines: readonly BudgetItemLine[], notesOf: (type: LineType, line: { id: string; notes?: string | null }) => string): ReportTable {
  return {
    title,
    head: ['Description', 'Qty', 'Unit Cost', 'Total', 'Notes'],
    body: byOrder(lines).map((line) => [
      line.description ?? '',
      reportFigure(line.quantity).toString(),
      reportPounds(reportFigure(line.unit_cost)),
      reportPounds(lineTotal(line)),
      notesOf('budget_line_item', line),
    ]),
  };
}

/** "Detailed Budget Breakdown": the tables of the chosen scenario's lines, each only when it has lines. */
export function breakdownTables({ inputs, expenses, customCategories, budgetNotes }: ReportLines): ReportTable[] {
  const notesOf = (type: LineType, line: { id: string; notes?: string | null }) => lineNotesText(type, line, budgetNotes);
  const items = inputs.otherLines as readonly BudgetItemLine[];
  const itemsOf = (key: string) => items.filter((line) => line.category === key);
  const salaries = byOrder(inputs.salaries as readonly SalaryLine[]);
  const accommodation = groupConsolidatedAccommodation(inputs.accommodations as readonly AccommodationLine[]);
  const bus = byOrder(inputs.busExpenses as readonly BusExpenseLine[]);

  const tables: ReportTable[] = [
    {
      title: 'Salaries',
      head: ['Crew Member', 'Role', 'Budgeted', 'Actual', 'Variance', 'Notes'],
      body: salaries.map((line) => {
        const budgeted = lineTotal(line);
        const actual = salaryActual(line.crew_name ?? '', expenses);
        return [line.crew_name ?? '', line.role || '—', reportPounds(budgeted), reportPounds(actual), reportPounds(budgeted.sub(actual).abs()), notesOf('salary', line)];
      }),
    },
    itemTable('Per Diems', itemsOf('per_diems'), notesOf),
    {
      title: 'Accommodation',
      head: ['Date', 'Location', 'Hotel', 'Rooms', 'Rate', 'Total', 'Notes'],
      body: accommodation.map((row) => {
        const line = row.first;
        const date = row.nights.length > 1 ? `${reportDay(row.firstDate)} - ${reportDay(row.lastDate)} (${row.nights.length}n)` : reportDay(row.firstDate);
        return [date, line.location ?? '', line.hotel_name ?? '', reportFigure(line.number_of_rooms).toString(), reportPounds(reportFigure(line.rate_per_room)), reportPounds(row.total), notesOf('accommodation', line)];
      }),
    },
    {
      title: 'Bus and Trucking Expenses',
      head: ['Type', 'Description', 'Date', 'Total', 'Notes'],
      body: bus.map((line) => [titleOfKey(line.expense_type), line.description ?? '', reportDay(line.date), reportPounds(lineTotal(line)), notesOf('bus_expense', line)]),
    },
    ...[...BREAKDOWN_CATEGORIES, ...customOf(customCategories)].map((category) => itemTable(category.label, itemsOf(category.key), notesOf)),
  ];
  return tables.filter((table) => table.body.length > 0);
}

const vatTreatment = (value: unknown) => (value === 'plus_vat' ? 'Plus VAT' : 'Inclusive');

/** "Detailed VAT Items": every accommodation, bus and other line whose VAT is above 0. */
export function vatItemRows({ inputs, customCategories }: Pick<ReportLines, 'inputs' | 'customCategories'>): string[][] {
  const labels = new Map<string, string>([
    ['per_diems', 'Per Diems'],
    ...[...BREAKDOWN_CATEGORIES, ...customOf(customCategories)].map((c): [string, string] => [c.key, c.label]),
  ]);
  const taxed = <T extends { vat_amount?: unknown; order?: number | null }>(lines: readonly T[]) => byOrder(lines).filter((line) => reportFigure(line.vat_amount).isPositive());
  const row = (description: string, category: string, line: { vat_treatment?: unknown; vat_amount?: unknown }) => [
    description,
    category,
    vatTreatment(line.vat_treatment),
    reportPounds(reportFigure(line.vat_amount)),
  ];
  return [
    ...taxed(inputs.accommodations as readonly AccommodationLine[]).map((line) => {
      const day = reportDay(line.date);
      return row(`${line.hotel_name || line.location || 'Accommodation'}${day ? ` (${day})` : ''}`, 'Accommodation', line);
    }),
    ...taxed(inputs.busExpenses as readonly BusExpenseLine[]).map((line) => row(line.description || titleOfKey(line.expense_type), 'Bus and Trucking Expenses', line)),
    ...taxed(inputs.otherLines as readonly BudgetItemLine[]).map((line) =>
      row(line.description ?? '', labels.get(line.category ?? '') ?? titleOfKey(line.category), line),
    ),
  ];
}
