// The close-out budget report as an A4 PDF: the overall picture, every cost line, the income schedule with
// its deductions, funding and reimbursements, the cash and expense trackers and, when asked for, the routing.
import { jsPDF } from 'jspdf';
import { embedFonts, pdfFontsFor } from '../../documents/pdf/fontedPdf';
import type { PdfFonts } from '../../documents/pdf/pdfFonts';
import { autoTable, type CellHookData, type RowInput } from 'jspdf-autotable';
import { DAY_TYPES } from '../../daysheets/dayTypes';
import { routingDays, tourDays } from '../page/routingDays';
import { reimbursementTotals, reimbursementsOf } from '../../scenarios/reimbursements';
import { aggregatePayerSplit, fundingSourceStatus } from '../../scenarios/budgetPayerSplit';
import { Decimal, type DecimalInput, formatAmount, sumDecimals, toDecimal } from '../money';
import { BUDGET_CATEGORIES, type LineType } from '../model/categories';
import { busExpenseTypeLabel } from '../model/busExpenseTypes';
import { lineActual } from '../model/lineActual';
import type { IncomeRecord } from '../model/records';
import { type LineEntry, allLines, categoryFigures, linesOfCategory } from '../model/totals';
import type { BudgetReport } from './budgetReport';
import {
  accommodationActual, busUnits, dayOf, expenseOriginal, groupConsolidatedAccommodation, incomeDeductions, isForeignIncome, lineNotesText, localAmount, reportDay,
} from './reportRows';
import { deductionText, reportPounds, reportVariance } from './reportMoney';

/** Signs a stored file for the report; null when no link can be made. */
export type PdfLinkSigner = (reference: string, purpose: 'settlement' | 'receipt') => Promise<string | null>;

export interface BudgetPdfOptions {
  includeRouting: boolean;
  sign: PdfLinkSigner;
  now?: Date;
  /** The embedded fonts; loaded for the report's text when not given. */
  fonts?: PdfFonts;
}

type Colour = [number, number, number];
const BLUE: Colour = [23, 37, 84];
const GREEN: Colour = [22, 128, 61];
const RED: Colour = [200, 30, 30];
const AMBER: Colour = [180, 100, 0];
const CYAN: Colour = [8, 120, 150];
const GREY: Colour = [100, 100, 100];
const MARGIN = 15;
const PAGE_BOTTOM = 282;
const CARD_GAP = 4;

const DAY_COUNT_LABELS: Record<string, string> = {
  show_day: 'Show Days', travel_day: 'Travel Days', day_off: 'Days Off', promo_day: 'Promo Days', rehearsal_day: 'Rehearsal Days', Unassigned: 'Unassigned',
};
const CARD_PAYMENTS = new Set(['card', 'credit_card', 'debit_card', 'company_card']);
const ROUTING_DAY_LABELS: Record<string, string> = Object.fromEntries(DAY_TYPES.map((t) => [t.key, t.label]));

const signColour = (value: Decimal): Colour => (value.isNegative() ? RED : GREEN);
const cut = (text: string, length: number) => text.slice(0, length);
const spaced = (value: unknown) => (typeof value === 'string' ? value.replace(/_/g, ' ') : '');
const byDay = <T>(day: (item: T) => string) => (a: T, b: T) => (day(a) < day(b) ? -1 : day(a) > day(b) ? 1 : 0);

class ReportWriter {
  readonly doc: jsPDF;
  constructor(fonts: PdfFonts) {
    this.doc = embedFonts(new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' }), fonts);
    this.width = this.doc.internal.pageSize.getWidth() - 2 * MARGIN;
  }
  y = MARGIN;
  readonly width: number;

  newPage(): void {
    this.doc.addPage();
    this.y = MARGIN;
  }
  /** Starts a new page when a block of `height` would cross the bottom margin. */
  room(height: number): void {
    if (this.y + height > PAGE_BOTTOM) this.newPage();
  }
  text(value: string, options: { size?: number; bold?: boolean; colour?: Colour; x?: number; align?: 'left' | 'center' | 'right'; gap?: number } = {}): void {
    const { size = 10, bold = false, colour = [0, 0, 0], x = MARGIN, align = 'left', gap = size * 0.5 } = options;
    this.room(gap);
    this.doc.setFont('helvetica', bold ? 'bold' : 'normal').setFontSize(size).setTextColor(...colour);
    this.doc.text(value, x, this.y, { align, baseline: 'top' });
    this.y += gap;
  }
  heading(title: string): void {
    this.room(14);
    this.y += 3;
    this.text(title, { size: 13, bold: true, colour: BLUE, gap: 6 });
  }
  /** A coloured bar with a title (and a figure on the right). */
  bar(title: string, right?: string): void {
    this.room(16);
    this.doc.setFillColor(...BLUE).rect(MARGIN, this.y, this.width, 7, 'F');
    this.doc.setFont('helvetica', 'bold').setFontSize(10).setTextColor(255, 255, 255);
    this.doc.text(title, MARGIN + 2, this.y + 5);
    if (right) this.doc.text(right, MARGIN + this.width - 2, this.y + 5, { align: 'right' });
    this.y += 9;
  }
  cards(cards: { label: string; value: string; colour?: Colour; note?: string }[]): void {
    const width = (this.width - CARD_GAP * (cards.length - 1)) / cards.length;
    this.room(22);
    cards.forEach((card, index) => {
      const x = MARGIN + index * (width + CARD_GAP);
      this.doc.setDrawColor(200, 205, 215).setFillColor(246, 248, 251).roundedRect(x, this.y, width, 19, 2, 2, 'FD');
      this.doc.setFont('helvetica', 'bold').setFontSize(7).setTextColor(...GREY);
      this.doc.text(card.label.toUpperCase(), x + 3, this.y + 5);
      this.doc.setFontSize(12).setTextColor(...(card.colour ?? [0, 0, 0]));
      this.doc.text(card.value, x + 3, this.y + 12);
      if (card.note) {
        this.doc.setFont('helvetica', 'normal').setFontSize(7).setTextColor(...GREY);
        this.doc.text(card.note, x + 3, this.y + 16.5);
      }
    });
    this.y += 23;
  }
  table(head: string[], body: RowInput[], options: { links?: Map<string, string>; colour?: (row: number, column: number) => Colour | null; boldLast?: boolean } = {}): void {
    // Wide tables (the foreign income layout) print smaller so figures keep to one line.
    const compact = head.length > 9;
    autoTable(this.doc, {
      startY: this.y,
      head: [head],
      body,
      theme: 'striped',
      margin: { left: MARGIN, right: MARGIN, top: MARGIN, bottom: 297 - PAGE_BOTTOM },
      headStyles: { fillColor: BLUE, textColor: 255, fontSize: compact ? 6 : 8 },
      styles: { fontSize: compact ? 6 : 8, cellPadding: compact ? 1 : 1.5, overflow: 'linebreak' },
      didParseCell: (data: CellHookData) => {
        if (data.section !== 'body') return;
        const colour = options.colour?.(data.row.index, data.column.index);
        if (colour) data.cell.styles.textColor = colour;
        if (options.boldLast && data.row.index === body.length - 1) data.cell.styles.fontStyle = 'bold';
        if (options.links?.has(`${data.row.index}:${data.column.index}`)) data.cell.styles.textColor = CYAN;
      },
      didDrawCell: (data: CellHookData) => {
        const url = data.section === 'body' ? options.links?.get(`${data.row.index}:${data.column.index}`) : undefined;
        if (url) this.doc.link(data.cell.x, data.cell.y, data.cell.width, data.cell.height, { url });
      },
    });
    this.y = ((this.doc as unknown as { lastAutoTable?: { finalY?: number } }).lastAutoTable?.finalY ?? this.y) + 5;
  }
}

/** The colour of a variance column: green when 0 or more, red otherwise. */
const varianceColour = (values: readonly Decimal[]) => (row: number) => (values[row] === undefined ? null : signColour(values[row]));

function coverPage(w: ReportWriter, report: BudgetReport): void {
  const { tour, figures: f } = report;
  w.doc.setFillColor(...BLUE).rect(0, 0, w.doc.internal.pageSize.getWidth(), 42, 'F');
  w.y = 10;
  w.text(report.artistName, { size: 20, bold: true, colour: [255, 255, 255], gap: 9 });
  w.text(tour.name ?? '', { size: 14, colour: [255, 255, 255], gap: 7 });
  const dates = reportDay(tour.start_date) + (tour.end_date ? ' – ' + reportDay(tour.end_date) : '');
  w.text(dates + (report.scenarioLabel ? '   Scenario: ' + report.scenarioLabel : ''), { size: 10, colour: [220, 225, 240] });
  w.y = 50;
  const days = tour.start_date && tour.end_date ? tourDays(tour.start_date, tour.end_date).length : 0;
  w.cards([
    { label: 'Guaranteed (Gross)', value: reportPounds(f.income.guaranteedGross), colour: GREEN },
    { label: 'Potential (Gross)', value: reportPounds(f.income.potentialGross), colour: AMBER },
    { label: 'Total Budgeted Costs', value: reportPounds(f.totalExpenses), note: days > 0 ? reportPounds(f.totalExpenses.div(days, 12)) + '/day' : undefined },
    { label: 'Actual Received', value: reportPounds(f.income.received), colour: CYAN },
  ]);
  w.cards([
    { label: 'Guaranteed P/L', value: reportPounds(f.guaranteed.profit), colour: signColour(f.guaranteed.profit) },
    { label: 'Potential P/L', value: reportPounds(f.potential.profit), colour: signColour(f.potential.profit) },
    { label: 'Cash position to date', value: reportPounds(f.live.profit), colour: signColour(f.live.profit) },
  ]);
  if (fundingApplies(report)) {
    w.cards([
      { label: 'Total Run Cost', value: reportPounds(f.totalExpenses) },
      { label: 'Externally Funded', value: reportPounds(f.externallyFunded), colour: CYAN },
      { label: 'Band Cost', value: reportPounds(f.bandCost) },
    ]);
    if (f.excluded.isPositive()) {
      const note = `Mgmt commission base excludes ${reportPounds(f.excluded)} of funding so the manager isn't paid commission on grant/sponsor money.`;
      w.doc.setFont('helvetica', 'normal').setFontSize(8).setTextColor(...GREY);
      const lines = w.doc.splitTextToSize(note, w.width) as string[];
      w.doc.text(lines, MARGIN, w.y);
      w.y += lines.length * 4 + 2;
    }
  }
}

const fundingApplies = (report: BudgetReport) => report.fundingSources.length > 0 || report.figures.externallyFunded.isPositive();
const sumOf = (incomes: readonly IncomeRecord[], pick: (i: IncomeRecord) => DecimalInput | null | undefined) => sumDecimals(incomes.map((i) => toDecimal(pick(i))));

function overview(w: ReportWriter, report: BudgetReport, now: Date): void {
  const { figures: f, incomes } = report;
  const deductions = incomes.map(incomeDeductions);
  const total = (pick: (d: ReturnType<typeof incomeDeductions>) => Decimal) => sumDecimals(deductions.map(pick));
  const row = (label: string, budgeted: Decimal, actual: Decimal | null): RowInput => [
    label, reportPounds(budgeted), actual === null ? '—' : reportPounds(actual), actual === null ? '—' : reportVariance(budgeted.sub(actual)),
  ];
  w.heading('Breakdown');
  w.table(['', 'Budgeted', 'Actual', 'Variance'], [
    row('Agent Comms (Guaranteed)', total((d) => d.agentGuaranteed), sumOf(incomes, (i) => i.actual_agent_commission_gbp)),
    row('Agent Comms (Potential)', total((d) => d.agentPotential), null),
    row('WHT (Guaranteed)', total((d) => d.whtGuaranteed), sumOf(incomes, (i) => i.actual_wht_gbp)),
    row('WHT (Potential)', total((d) => d.whtPotential), null),
    row('Mgmt Comm (Guaranteed)', f.guaranteed.commission, f.live.commission),
    row('Mgmt Comm (Potential)', f.potential.commission, null),
  ]);
  if (report.pct.isPositive()) {
    w.heading('Profit Summary');
    const profit = (label: string, figure: typeof f.guaranteed): RowInput => [label, reportPounds(figure.gross), '-' + reportPounds(figure.commission), reportPounds(figure.profit)];
    w.table(['', 'Before Commission', `Commission (${report.pct.toString()}%)`, 'After Commission'], [
      profit('Guaranteed P/L', f.guaranteed), profit('Potential P/L', f.potential), profit('Actual P/L', f.live),
    ], { colour: (r, c) => (c === 3 ? signColour([f.guaranteed, f.potential, f.live][r].profit) : null) });
  }
  const { tour } = report;
  if (tour.start_date && tour.end_date) {
    const counts = new Map<string, number>();
    for (const day of routingDays(tour, report.showDates, [])) {
      const type = day.showDate?.day_type || 'Unassigned';
      counts.set(type, (counts.get(type) ?? 0) + 1);
    }
    const parts = Object.entries(DAY_COUNT_LABELS).flatMap(([key, label]) => ((counts.get(key) ?? 0) > 0 ? [`${counts.get(key)} ${label}`] : []));
    w.text('Days:  ' + parts.join('  ·  '), { size: 9, gap: 6 });
  }
  if (report.notes.trim()) {
    w.doc.setFont('helvetica', 'normal').setFontSize(9);
    const lines = w.doc.splitTextToSize(report.notes, w.width - 6) as string[];
    const height = 10 + lines.length * 4;
    w.room(height + 2);
    w.doc.setDrawColor(...BLUE).setFillColor(240, 244, 252).roundedRect(MARGIN, w.y, w.width, height, 2, 2, 'FD');
    w.doc.setFont('helvetica', 'bold').setFontSize(8).setTextColor(...BLUE).text('BUDGET NOTES', MARGIN + 3, w.y + 5);
    w.doc.setFont('helvetica', 'normal').setFontSize(9).setTextColor(0, 0, 0).text(lines, MARGIN + 3, w.y + 10);
    w.y += height + 4;
  }
  const date = now.toLocaleDateString('en-GB', { day: 'numeric', month: 'long', year: 'numeric' });
  const time = now.toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit', hour12: false });
  w.text(`Generated on ${date} at ${time}`, { size: 8, colour: GREY, gap: 6 });

  w.heading('Budget Breakdown');
  const categories = [...BUDGET_CATEGORIES.map((c) => ({ key: c.key, label: c.label })), ...report.customCategories.map((c) => ({ key: c.key ?? '', label: c.label ?? c.key ?? '' }))];
  const rows = categories.map((c) => ({ label: c.label, ...categoryFigures(report.lines, c.key, report.sources) }));
  const body: RowInput[] = rows.map((r) => [r.label, reportPounds(r.budgeted), reportPounds(r.actual), reportVariance(r.variance)]);
  const variances = rows.map((r) => r.variance);
  body.push(['Subtotal', reportPounds(f.subtotal), reportPounds(f.actualSpent), reportVariance(f.subtotal.sub(f.actualSpent))]);
  variances.push(f.subtotal.sub(f.actualSpent));
  if (f.contingency.isPositive()) {
    const label = report.contingency.type === 'percentage' ? `Contingency (${report.contingency.value.toString()}%)` : 'Contingency';
    body.push([label, reportPounds(f.contingency), '—', '—']);
    variances.push(undefined as unknown as Decimal);
  }
  body.push(['Total Expenses', reportPounds(f.totalExpenses), reportPounds(f.actualSpent), reportVariance(f.totalExpenses.sub(f.actualSpent))]);
  variances.push(f.totalExpenses.sub(f.actualSpent));
  w.table(['', 'Budgeted', 'Actual', 'Variance'], body, { colour: (r, c) => (c === 3 ? varianceColour(variances)(r) : null), boldLast: true });
}

interface ScheduleRow {
  cells: string[];
  budgeted: Decimal;
  actual: Decimal;
}

function scheduleRows(report: BudgetReport, key: string, lineType: LineType, entries: LineEntry[]): { head: string[]; rows: ScheduleRow[] } {
  const { sources, budgetNotes } = report;
  const actualOf = (e: LineEntry) => lineActual(e.lineType, e.line.id, sources);
  const notesOf = (e: LineEntry) => lineNotesText(lineType, e.line as { id: string; notes?: string | null }, budgetNotes);
  const figure = (budgeted: Decimal, actual: Decimal) => [reportPounds(budgeted), reportPounds(actual), reportVariance(budgeted.sub(actual))];
  if (key === 'salaries') {
    return {
      head: ['Line / Name', 'Show Rate', 'Shows', 'Travel Rate', 'Travel Days', 'Budgeted', 'Actual', 'Variance', 'Notes'],
      rows: report.lines.salaries.map((line) => {
        const entry = { lineType, line };
        const b = toDecimal(line.total_cost);
        const a = actualOf(entry);
        return {
          cells: [(line.crew_name ?? '') + (line.role ? '\n' + line.role : ''), reportPounds(line.show_day_rate), toDecimal(line.number_of_show_days).toString(), reportPounds(line.travel_day_rate),
            toDecimal(line.number_of_travel_days).toString(), ...figure(b, a), notesOf(entry)],
          budgeted: b,
          actual: a,
        };
      }),
    };
  }
  if (key === 'per_diems') {
    const folded = new Map<string, { first: LineEntry; quantity: Decimal; budgeted: Decimal; actual: Decimal; notes: string[] }>();
    for (const entry of entries) {
      const line = entry.line as { description?: string | null; quantity?: number | null; unit_cost?: number | null };
      const name = line.description ?? '';
      const seen = folded.get(name) ?? { first: entry, quantity: Decimal.ZERO, budgeted: Decimal.ZERO, actual: Decimal.ZERO, notes: [] };
      seen.quantity = seen.quantity.add(toDecimal(line.quantity));
      seen.budgeted = seen.budgeted.add(toDecimal(entry.line.total_cost));
      seen.actual = seen.actual.add(actualOf(entry));
      const note = notesOf(entry);
      if (note) seen.notes.push(note);
      folded.set(name, seen);
    }
    return {
      head: ['Line / Name', 'Per Diem Rate', 'Days', 'Budgeted', 'Actual', 'Variance', 'Notes'],
      rows: [...folded.entries()].map(([name, f]) => ({
        cells: [name, reportPounds((f.first.line as { unit_cost?: number | null }).unit_cost), f.quantity.toString(), ...figure(f.budgeted, f.actual), f.notes.join(' · ')],
        budgeted: f.budgeted,
        actual: f.actual,
      })),
    };
  }
  if (key === 'accommodation') {
    return {
      head: ['Date', 'Room Rate', 'Rooms', 'Budgeted', 'Actual', 'Variance', 'Notes'],
      rows: groupConsolidatedAccommodation(report.lines.accommodations).map((row) => {
        const line = row.first;
        const date = row.nights.length > 1 ? `${reportDay(row.firstDate)} - ${reportDay(row.lastDate)} (${row.nights.length}n)` : reportDay(row.firstDate);
        const place = [line.hotel_name, line.location].filter(Boolean).join(' · ');
        const a = accommodationActual(row, sources);
        return {
          cells: [date + (place ? '\n' + place : ''), reportPounds(line.rate_per_room), toDecimal(line.number_of_rooms).toString(), ...figure(row.total, a), notesOf({ lineType, line })],
          budgeted: row.total,
          actual: a,
        };
      }),
    };
  }
  if (key === 'bus_expenses') {
    return {
      head: ['Line / Name', 'Unit Cost', 'Units', 'Budgeted', 'Actual', 'Variance', 'Notes'],
      rows: report.lines.busExpenses.map((line) => {
        const { unitCost, units } = busUnits(line);
        const b = toDecimal(line.total_cost);
        const a = actualOf({ lineType, line });
        return {
          cells: [line.description || busExpenseTypeLabel(line), unitCost ? reportPounds(unitCost) : '—', unitCost ? units.toString() : '—', ...figure(b, a), notesOf({ lineType, line })],
          budgeted: b,
          actual: a,
        };
      }),
    };
  }
  return {
    head: ['Line / Name', 'Unit Cost', 'Units', 'Budgeted', 'Actual', 'Variance', 'Notes'],
    rows: entries.map((entry) => {
      const line = entry.line as { description?: string | null; unit_cost?: number | null; quantity?: number | null };
      const b = toDecimal(entry.line.total_cost);
      const a = actualOf(entry);
      return { cells: [line.description ?? '', reportPounds(line.unit_cost), toDecimal(line.quantity).toString(), ...figure(b, a), notesOf(entry)], budgeted: b, actual: a };
    }),
  };
}

function budgetSchedule(w: ReportWriter, report: BudgetReport): void {
  w.newPage();
  w.heading('Budget Schedule');
  const categories = [...BUDGET_CATEGORIES.map((c) => ({ key: c.key, label: c.label })), ...report.customCategories.map((c) => ({ key: c.key ?? '', label: c.label ?? c.key ?? '' }))];
  for (const category of categories) {
    const entries = linesOfCategory(report.lines, category.key);
    const lineType = entries[0]?.lineType ?? (category.key === 'salaries' ? 'salary' : category.key === 'accommodation' ? 'accommodation' : category.key === 'bus_expenses' ? 'bus_expense' : 'budget_line_item');
    w.bar(category.label);
    if (entries.length === 0) {
      w.text('No items added yet', { size: 9, colour: GREY, gap: 7 });
      continue;
    }
    const { head, rows } = scheduleRows(report, category.key, lineType, entries);
    const budgeted = sumDecimals(rows.map((r) => r.budgeted));
    const actual = sumDecimals(rows.map((r) => r.actual));
    const figures = [reportPounds(budgeted), reportPounds(actual), reportVariance(budgeted.sub(actual))];
    const at = head.indexOf('Budgeted');
    const total = head.map((_, i) => (i === 0 ? 'Total ' + category.label : i >= at && i < at + 3 ? figures[i - at] : ''));
    const variances = [...rows.map((r) => r.budgeted.sub(r.actual)), budgeted.sub(actual)];
    w.table(head, [...rows.map((r) => r.cells), total], { colour: (r, c) => (c === at + 2 ? varianceColour(variances)(r) : null), boldLast: true });
  }
  const f = report.figures;
  if (f.contingency.isPositive()) {
    w.bar('Contingency', reportPounds(f.contingency));
    const basis = report.contingency.type === 'percentage' ? `Contingency (${report.contingency.value.toString()}% of base budget)` : 'Contingency (fixed)';
    w.table(['Basis', 'Amount'], [[basis, reportPounds(f.contingency)], ['Base budget (before contingency)', reportPounds(f.subtotal)]]);
  }
}

async function incomeSchedule(w: ReportWriter, report: BudgetReport, sign: PdfLinkSigner): Promise<void> {
  const incomes = [...report.incomes].sort(byDay((i: IncomeRecord) => dayOf(i.date)));
  if (incomes.length === 0) return;
  const f = report.figures;
  w.newPage();
  w.heading('Income Schedule');
  w.cards([
    { label: 'Guaranteed Income', value: reportPounds(f.income.guaranteedGross), colour: GREEN },
    { label: 'Potential Income', value: reportPounds(f.income.potentialGross), colour: AMBER },
    { label: 'Actual Received', value: reportPounds(f.income.received), colour: CYAN },
  ]);
  const foreign = incomes.some(isForeignIncome);
  const withPotential = f.income.potentialGross.isPositive();
  const links = new Map<string, string>();
  const settlements = await Promise.all(incomes.map((i) => (i.settlement_url ? sign(i.settlement_url, 'settlement') : Promise.resolve(null))));
  const withSettle = settlements.some(Boolean);
  const head = [
    'Date', 'Description', ...(foreign ? ['Ccy', 'Local Amt', 'Rate'] : []), 'Guaranteed', ...(withPotential ? ['Potential'] : []), 'Agent (G)', ...(withPotential ? ['Agent (P)'] : []),
    'WHT (G)', ...(withPotential ? ['WHT (P)'] : []), 'Received', ...(withSettle ? ['Settle'] : []),
  ];
  const deductions = incomes.map(incomeDeductions);
  const body: RowInput[] = incomes.map((income, index) => {
    const d = deductions[index];
    const own = isForeignIncome(income);
    const row = [
      reportDay(income.date), cut(income.description || income.location || '', foreign ? 18 : 20),
      ...(foreign ? [own ? income.currency ?? '' : 'GBP', own ? formatAmount(localAmount(income)) : '-', own ? toDecimal(income.exchange_rate_to_gbp).toFixed(4) : '-'] : []),
      reportPounds(d.guaranteed), ...(withPotential ? [reportPounds(d.potential)] : []), deductionText(d.agentGuaranteed), ...(withPotential ? [deductionText(d.agentPotential)] : []),
      deductionText(d.whtGuaranteed), ...(withPotential ? [deductionText(d.whtPotential)] : []), reportPounds(income.actual_received_gbp), ...(withSettle ? [settlements[index] ? 'View' : ''] : []),
    ];
    const url = settlements[index];
    if (url) links.set(`${index}:${row.length - 1}`, url);
    return row;
  });
  const sum = (pick: (d: (typeof deductions)[number]) => Decimal) => sumDecimals(deductions.map(pick));
  body.push([
    'TOTAL', '', ...(foreign ? ['', '', ''] : []), reportPounds(sum((d) => d.guaranteed)), ...(withPotential ? [reportPounds(sum((d) => d.potential))] : []),
    deductionText(sum((d) => d.agentGuaranteed)), ...(withPotential ? [deductionText(sum((d) => d.agentPotential))] : []), deductionText(sum((d) => d.whtGuaranteed)),
    ...(withPotential ? [deductionText(sum((d) => d.whtPotential))] : []), reportPounds(f.income.received), ...(withSettle ? [''] : []),
  ]);
  w.text('Income Details', { size: 10, bold: true, gap: 4 });
  w.table(head, body, { links, boldLast: true, colour: (_r, c) => (head[c]?.startsWith('Agent') || head[c]?.startsWith('WHT') ? RED : head[c] === 'Received' ? CYAN : null) });
  if (withSettle) w.text('Note: Settlement links expire 21 days from export. Re-export the budget to renew links.', { size: 8, colour: GREY, gap: 5 });
  const rates = new Map<string, Decimal>();
  for (const income of incomes) if (isForeignIncome(income) && !rates.has(income.currency as string)) rates.set(income.currency as string, toDecimal(income.exchange_rate_to_gbp));
  if (rates.size > 0) {
    w.text('EXCHANGE RATES USED:', { size: 8, bold: true, gap: 4 });
    w.text([...rates].map(([code, rate]) => `1 ${code} = £${rate.toFixed(4)}`).join('   |   '), { size: 8, gap: 6 });
  }
  deductionsBreakdown(w, incomes, deductions, withPotential, f);
}

function deductionsBreakdown(w: ReportWriter, incomes: IncomeRecord[], deductions: ReturnType<typeof incomeDeductions>[], withPotential: boolean, f: BudgetReport['figures']): void {
  const listed = incomes.map((income, index) => ({ income, d: deductions[index] })).filter(({ d }) => [d.agentGuaranteed, d.agentPotential, d.whtGuaranteed, d.whtPotential].some((v) => !v.isZero()));
  if (listed.length === 0) return;
  w.heading('Deductions Breakdown');
  const head = ['Date', 'Description', 'Agent %', 'Agent (G)', ...(withPotential ? ['Agent (P)'] : []), 'WHT %', 'WHT (G)', ...(withPotential ? ['WHT (P)'] : []), 'TOTAL'];
  const body: RowInput[] = listed.map(({ income, d }) => [
    reportDay(income.date), cut(income.description || income.location || '', 25), toDecimal(income.agent_commission_rate).toString() + '%', deductionText(d.agentGuaranteed),
    ...(withPotential ? [deductionText(d.agentPotential)] : []), toDecimal(income.withholding_tax_rate).toString() + '%', deductionText(d.whtGuaranteed),
    ...(withPotential ? [deductionText(d.whtPotential)] : []), deductionText(d.agentGuaranteed.add(d.agentPotential).add(d.whtGuaranteed).add(d.whtPotential)),
  ]);
  w.table(head, body, { colour: (_r, c) => (c >= 3 && !head[c].endsWith('%') ? RED : null) });
  const sum = (pick: (d: (typeof deductions)[number]) => Decimal) => sumDecimals(deductions.map(pick));
  w.text('NET GUARANTEED INCOME (after deductions):  ' + reportPounds(f.income.guaranteedNet), { size: 9, bold: true, colour: GREEN, gap: 5 });
  w.text(`Guaranteed gross ${reportPounds(f.income.guaranteedGross)} - agent ${reportPounds(sum((d) => d.agentGuaranteed))} - WHT ${reportPounds(sum((d) => d.whtGuaranteed))}`, { size: 8, colour: GREY, gap: 6 });
  if (withPotential) {
    w.text('NET POTENTIAL INCOME (after deductions):  ' + reportPounds(f.income.potentialNet), { size: 9, bold: true, colour: AMBER, gap: 5 });
    w.text(`Potential gross ${reportPounds(f.income.potentialGross)} - agent ${reportPounds(sum((d) => d.agentPotential))} - WHT ${reportPounds(sum((d) => d.whtPotential))}`, { size: 8, colour: GREY, gap: 6 });
  }
}

function fundingPages(w: ReportWriter, report: BudgetReport): void {
  if (!fundingApplies(report)) return;
  w.newPage();
  w.heading('Funding');
  w.text('Funding Sources', { size: 10, bold: true, gap: 4 });
  if (report.fundingSources.length === 0) w.text('Allocations exist but no funding sources defined.', { size: 9, colour: GREY, gap: 7 });
  else {
    const perSource = aggregatePayerSplit(allLines(report.lines).map((e) => e.line), (l) => l.total_cost).perSource;
    w.table(['Name', 'Type', 'Status', 'Beneficiary', 'Agreed', 'Allocated', 'Received', 'Outstanding'], report.fundingSources.map((source) => {
      const status = fundingSourceStatus(source, perSource[source.id] ?? Decimal.ZERO);
      return [source.name || '(unnamed)', (source.type ?? '').toUpperCase(), (source.status || 'planned').toUpperCase(), source.beneficiary || '-', reportPounds(status.agreed),
        reportPounds(status.allocated) + (status.overAllocated ? ' !' : ''), reportPounds(status.received), reportPounds(status.outstanding)];
    }));
  }
  const entries = reimbursementsOf(report.lines, report.fundingSources);
  if (entries.length === 0) return;
  w.text('Reimbursements due to band', { size: 10, bold: true, gap: 4 });
  const typeOf = { SalaryLineItem: 'Salary', AccommodationLineItem: 'Accommodation', BusExpenseLineItem: 'Bus', BudgetLineItem: 'Budget line' } as const;
  const totals = reimbursementTotals(entries);
  w.table(['Type', 'Description', 'Payer / Source', 'Status', 'Amount'], [
    ...entries.map((e) => [typeOf[e.entity], e.description, e.sourceName ? `${e.payer} / ${e.sourceName}` : e.payer, e.paid ? 'Paid' : 'Due', reportPounds(e.amount)]),
    ['TOTAL', '', '', 'Due ' + reportPounds(totals.due) + (totals.paid.isPositive() ? ' · Paid ' + reportPounds(totals.paid) : ''), reportPounds(totals.due.add(totals.paid))],
  ], { boldLast: true });
}

function cashTracker(w: ReportWriter, report: BudgetReport): void {
  w.newPage();
  w.heading('Cash Tracker');
  const income = sumDecimals(report.cashEntries.map((c) => toDecimal(c.amount as DecimalInput)));
  const cashSpent = sumDecimals(report.expenses.filter((e) => e.payment_method === 'cash').map((e) => toDecimal(e.amount)));
  const starting = toDecimal(report.tour.starting_cash);
  w.cards([
    { label: 'Starting Cash', value: reportPounds(starting) },
    { label: 'Total Cash Income', value: '+' + reportPounds(income), colour: GREEN },
    { label: 'Cash Expenses', value: '-' + reportPounds(cashSpent), colour: RED },
  ]);
  const onHand = starting.add(income).sub(cashSpent);
  w.text('CASH ON HAND:  ' + reportPounds(onHand), { size: 11, bold: true, colour: signColour(onHand), gap: 7 });
  w.text('Cash Log (Income)', { size: 10, bold: true, gap: 4 });
  if (report.cashEntries.length === 0) {
    w.text('No cash entries recorded', { size: 9, colour: GREY, gap: 7 });
    return;
  }
  const entries = [...report.cashEntries].sort(byDay((c) => dayOf(c.date)));
  w.table(['Date', 'Description / Source', 'Amount', 'Currency'], [
    ...entries.map((c) => [reportDay(c.date), String(c.description ?? ''), reportPounds(c.amount as DecimalInput), String(c.currency ?? 'GBP')]),
    ['Total Cash Income', '', reportPounds(income), ''],
  ], { boldLast: true });
}

async function expenseTracker(w: ReportWriter, report: BudgetReport, sign: PdfLinkSigner): Promise<void> {
  w.newPage();
  w.heading('Expense Tracker');
  const amount = (pick: (method: string) => boolean) => sumDecimals(report.expenses.filter((e) => pick(e.payment_method ?? '')).map((e) => toDecimal(e.amount)));
  w.cards([
    { label: 'Total Expenses', value: reportPounds(amount(() => true)) },
    { label: 'Cash Expenses', value: reportPounds(amount((m) => m === 'cash')) },
    { label: 'Card Expenses', value: reportPounds(amount((m) => CARD_PAYMENTS.has(m))) },
  ]);
  w.text('All Expenses', { size: 10, bold: true, gap: 4 });
  if (report.expenses.length === 0) {
    w.text('No expenses recorded', { size: 9, colour: GREY, gap: 7 });
    return;
  }
  const expenses = [...report.expenses].sort(byDay((e: { expense_date?: string | null; date?: string | null }) => dayOf(e.expense_date || e.date)));
  const receipts = await Promise.all(expenses.map((e) => (e.receipt_url ? sign(e.receipt_url, 'receipt') : Promise.resolve(null))));
  const links = new Map<string, string>();
  const body: RowInput[] = expenses.map((expense, index) => {
    const original = expenseOriginal(expense);
    const payment = expense.payment_method === 'other' ? expense.custom_payment_method || 'Other' : spaced(expense.payment_method);
    if (receipts[index]) links.set(`${index}:7`, receipts[index] as string);
    return [
      reportDay(expense.expense_date || expense.date), cut(expense.vendor || expense.name || expense.description || '', 20), spaced(expense.category), payment,
      original ? `${original.currency} ${original.amount.toFixed(2)}` : '-', original ? '@ ' + original.rate.toFixed(4) : '-', reportPounds(expense.amount), receipts[index] ? 'View' : '',
    ];
  });
  body.push(['Total Expenses', '', '', '', '', '', reportPounds(amount(() => true)), '']);
  w.table(['Date', 'Name', 'Category', 'Payment', 'Original', 'Rate', 'GBP Amount', 'Receipt'], body, { links, boldLast: true });
  if (links.size > 0) w.text('Note: Receipt links expire 21 days from export. Re-export the budget to renew links.', { size: 8, colour: GREY, gap: 5 });
}

function routingPage(w: ReportWriter, report: BudgetReport): void {
  const { tour } = report;
  if (!tour.start_date || !tour.end_date) return;
  w.newPage();
  w.heading('Routing');
  w.table(['#', 'Date', 'Venue', 'Location', 'Day Type'], routingDays(tour, report.showDates, []).map((day) => {
    const show = day.showDate as (typeof report.showDates)[number] | null;
    const date = new Date(day.date + 'T00:00:00Z').toLocaleDateString('en-GB', { day: 'numeric', month: 'short', year: 'numeric', timeZone: 'UTC' });
    const type = show?.day_type ? (ROUTING_DAY_LABELS[show.day_type] ?? show.day_type) : '—';
    return [String(day.number), date, show?.name || show?.venue_name || '—', [show?.city, show?.country].filter(Boolean).join(', ') || '—', type];
  }));
}

/** The report; fails with the page's message when the budget has not loaded. */
export async function buildBudgetReportPdf(report: BudgetReport | null, options: BudgetPdfOptions): Promise<jsPDF> {
  if (!report) throw new Error('Budget data is not available. Please wait for data to load.');
  const w = new ReportWriter(options.fonts ?? (await pdfFontsFor(report)));
  coverPage(w, report);
  overview(w, report, options.now ?? new Date());
  budgetSchedule(w, report);
  await incomeSchedule(w, report, options.sign);
  fundingPages(w, report);
  cashTracker(w, report);
  await expenseTracker(w, report, options.sign);
  if (options.includeRouting) routingPage(w, report);
  const height = w.doc.internal.pageSize.getHeight();
  w.doc.setPage(w.doc.getNumberOfPages());
  w.doc.setFont('helvetica', 'normal').setFontSize(8).setTextColor(...GREY);
  w.doc.text('Generated from Tourvane • ' + report.artistName, w.doc.internal.pageSize.getWidth() / 2, height - 10, { align: 'center' });
  return w.doc;
}

