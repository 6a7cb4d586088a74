// The "Tour Financial Report" PDF behind "Export Budget Report": a cover, then one section per page group
// (executive summary, budget against actual, the detailed budget, income, expenses, budget summary, VAT),
// each page after the cover numbered without it.
import { exportFileName } from '../../documents/exports/fileNames';
import { format } from 'date-fns';
import { jsPDF } from 'jspdf';
import { embedFonts, pdfFontsFor } from '../../documents/pdf/fontedPdf';
import type { PdfFonts } from '../../documents/pdf/pdfFonts';
import { autoTable, type RowInput } from 'jspdf-autotable';
import { Decimal, sumDecimals } from '../../budget/money';
import type { BudgetNoteRecord, CustomCategoryRecord, ExpenseRecord, IncomeRecord } from '../../budget/model/records';
import { savePdf } from '../../documents/exports';
import type { TourRecord } from '../../store/entityMap';
import { expenseDay } from '../../road/expenses/expenseLog';
import type { FinanceFigures, FinanceInputs } from './financeFigures';
import { analysisCategories, breakdownTables, vatItemRows } from './tourFinancialReportTables';
import { reportDay as day, reportFigure as amountOf, reportMoney as money, reportPounds as pounds, titleOfKey as capitalised } from './tourFinancialReportText';

type Rgb = [number, number, number];
const PRIMARY: Rgb = [30, 58, 138];
const DARK: Rgb = [30, 41, 59];
const TEXT: Rgb = [51, 65, 85];
const MUTED: Rgb = [100, 116, 139];
const LIGHT: Rgb = [241, 245, 249];
const BORDER: Rgb = [226, 232, 240];
const GREEN: Rgb = [22, 163, 74];
const RED: Rgb = [220, 38, 38];
const MARGIN = 15;
/** A table of the breakdown starts on a new page when less than this is left above the bottom margin. */
const TABLE_ROOM = 50;

export interface ReportInput {
  tour: TourRecord;
  inputs: FinanceInputs;
  figures: FinanceFigures;
  expenses: readonly ExpenseRecord[];
  incomes: readonly IncomeRecord[];
  /** The tour's custom budget categories (their lines are among `inputs.otherLines`). */
  customCategories?: readonly CustomCategoryRecord[];
  /** The tour's budget notes, shown beside the lines they belong to. */
  budgetNotes?: readonly BudgetNoteRecord[];
}

/** The cover's status: a tour without one is still being planned. */
export const coverStatus = (status: string | null | undefined): string => {
  const value = status || 'planning';
  return value.charAt(0).toUpperCase() + value.slice(1);
};

/** "Over by £200.00" when spent exceeds the budget, else "Under by £…". */
export function budgetVariance(budget: Decimal, spent: Decimal): { text: string; over: boolean } {
  const over = spent.compare(budget) > 0;
  return { text: `${over ? 'Over' : 'Under'} by ${pounds(budget.sub(spent).abs())}`, over };
}

export function buildTourFinancialReport({ tour, inputs, figures, expenses, incomes, customCategories = [], budgetNotes = [] }: ReportInput, fonts: PdfFonts, today = new Date()): jsPDF {
  const doc = embedFonts(new jsPDF({ unit: 'mm', format: 'a4', orientation: 'portrait' }), fonts);
  const width = doc.internal.pageSize.getWidth();
  const height = doc.internal.pageSize.getHeight();
  const inner = width - 2 * MARGIN;

  // Cover.
  doc.setFillColor(...PRIMARY).rect(0, 0, width, height, 'F');
  doc.setDrawColor(255, 255, 255).setLineWidth(0.1);
  for (let offset = -height; offset < width; offset += 10) doc.line(offset, 0, offset + height, height);
  doc.setFillColor(255, 255, 255).circle(width / 2, 60, 20, 'F');
  doc.setTextColor(...PRIMARY).setFont('helvetica', 'bold').setFontSize(14).text('TVN', width / 2, 62, { align: 'center' });
  doc.setTextColor(255, 255, 255).setFontSize(36).text('Tour Financial Report', width / 2, 110, { align: 'center' });
  doc.setFont('helvetica', 'normal').setFontSize(20).text(`${tour.name ?? ''}${tour.artist_name ? ` • ${tour.artist_name}` : ''}`, width / 2, 125, { align: 'center' });
  doc.setFillColor(...DARK).roundedRect((width - 140) / 2, 155, 140, 50, 4, 4, 'F');
  doc.setFontSize(12);
  doc.text(`Period: ${day(tour.start_date) || 'TBD'} – ${day(tour.end_date) || 'TBD'}`, width / 2, 172, { align: 'center' });
  doc.text(`Status: ${coverStatus(tour.status)}`, width / 2, 181, { align: 'center' });
  doc.text(`Report Date: ${format(today, 'd MMM yyyy')}`, width / 2, 190, { align: 'center' });

  const section = (title: string) => {
    doc.addPage();
    doc.setFillColor(...PRIMARY).rect(0, 0, width, 20, 'F');
    doc.setTextColor(255, 255, 255).setFont('helvetica', 'bold').setFontSize(14).text(title, MARGIN, 13);
  };
  const grid = { theme: 'grid' as const, margin: { left: MARGIN, right: MARGIN, bottom: MARGIN + 10 }, headStyles: { fillColor: PRIMARY, textColor: 255, fontStyle: 'bold' as const }, styles: { fontSize: 9, cellPadding: 4, textColor: TEXT } };
  const lastY = () => (doc as unknown as { lastAutoTable: { finalY: number } }).lastAutoTable.finalY;

  // Executive summary.
  section('Executive Summary');
  const liveResult = figures.netIncome.sub(figures.spent);
  const boxWidth = (inner - 10) / 3;
  const boxes: Array<[string, string, Rgb]> = [
    ['GROSS INCOME', pounds(figures.grossIncome), DARK],
    ['TOTAL EXPENSES', pounds(figures.spent), RED],
    [`NET ${liveResult.isNegative() ? 'LOSS' : 'PROFIT'}`, pounds(liveResult.abs()), liveResult.isNegative() ? RED : GREEN],
  ];
  boxes.forEach(([label, value, colour], index) => {
    const x = MARGIN + index * (boxWidth + 5);
    doc.setFillColor(...LIGHT).rect(x, 30, boxWidth, 30, 'F');
    doc.setFillColor(...BORDER).rect(x, 30, 1.5, 30, 'F');
    doc.setTextColor(...MUTED).setFont('helvetica', 'bold').setFontSize(8).text(label, x + 5, 39);
    doc.setTextColor(...colour).setFontSize(16).text(value, x + 5, 51);
  });
  doc.setTextColor(...DARK).setFontSize(12).text('Financial Overview', MARGIN, 72);
  const variance = budgetVariance(figures.totalBudget, figures.spent);
  const percent = amountOf(tour.management_commission_percent);
  const overview: Array<[string, string, Rgb?]> = [
    ['Gross Show Income', pounds(figures.grossIncome)],
    ['Less: Tax Withheld', `(${pounds(figures.taxWithheld)})`],
    ['Net Show Income', pounds(figures.netIncome)],
    ['', ''],
    ['Budgeted Expenses', pounds(figures.totalBudget)],
    ['Actual Expenses', pounds(figures.spent)],
    ['Budget Variance', variance.text, variance.over ? RED : GREEN],
    ['', ''],
    [`Net ${liveResult.isNegative() ? 'Actual Loss' : 'Actual Profit'}`, pounds(liveResult.abs())],
    ['Projected Net Profit (Budget vs Income)', pounds(figures.netIncome.sub(figures.totalBudget).sub(figures.commission))],
    ...(figures.commission.isPositive() ? [[`Less: Management Commission (${percent.toString()}%)`, `(${pounds(figures.commission)})`] as [string, string]] : []),
  ];
  autoTable(doc, {
    ...grid,
    startY: 76,
    head: [['Financial Metric', 'Amount (GBP)']],
    body: overview.map(([label, value]) => [label, value]),
    columnStyles: { 0: { cellWidth: 100 }, 1: { halign: 'right' } },
    didParseCell: (data) => {
      if (data.section !== 'body') return;
      const [label, , colour] = overview[data.row.index];
      if (label === '') Object.assign(data.cell.styles, { minCellHeight: 3, cellPadding: 0.5 });
      if (/Net|Projected/.test(label)) Object.assign(data.cell.styles, { fillColor: LIGHT, fontStyle: 'bold' });
      if (colour && data.column.index === 1) data.cell.styles.textColor = colour;
    },
  });

  // Budget against actual.
  section('Budget vs Actual Analysis');
  const spentOn = (key: string) => sumDecimals(expenses.filter((e) => e.category === key).map((e) => amountOf(e.amount)));
  const otherTotal = (key: string) => sumDecimals(inputs.otherLines.filter((l) => l.category === key).map((l) => amountOf(l.total_cost)));
  const expected = amountOf(tour.expected_income_gbp);
  const rows: Array<[string, Decimal, Decimal, boolean]> = [
    ['Show Income', expected, figures.netIncome, true],
    ['Salaries', figures.salaries, spentOn('salaries'), false],
    ['Accommodation', figures.accommodation, spentOn('accommodation'), false],
    ['Bus and Trucking Expenses', figures.bus, spentOn('bus_expenses'), false],
    ...analysisCategories(customCategories)
      .map(({ label, key }) => [label, otherTotal(key), spentOn(key), false] as [string, Decimal, Decimal, boolean])
      .filter(([, budgeted, actual]) => budgeted.isPositive() || actual.isPositive()),
  ];
  // Income is good above its budget; costs are good below theirs.
  const varianceOf = (budgeted: Decimal, actual: Decimal, income: boolean) => (income ? actual.sub(budgeted) : budgeted.sub(actual));
  autoTable(doc, {
    ...grid,
    startY: 30,
    head: [['Category', 'Budgeted', 'Actual', 'Variance']],
    body: rows.map(([label, budgeted, actual, income]) => [label, money(budgeted), money(actual), money(varianceOf(budgeted, actual, income))]),
    foot: [['TOTAL EXPENSES', pounds(figures.totalBudget), pounds(figures.spent), pounds(figures.totalBudget.sub(figures.spent))]],
    footStyles: { fillColor: DARK, textColor: 255, fontStyle: 'bold' },
    columnStyles: { 1: { halign: 'right' }, 2: { halign: 'right' }, 3: { halign: 'right' } },
    didParseCell: (data) => {
      if (data.section === 'body' && data.column.index === 3) {
        const [, budgeted, actual, income] = rows[data.row.index];
        data.cell.styles.textColor = varianceOf(budgeted, actual, income).isNegative() ? RED : GREEN;
      }
    },
  });

  // The detailed budget: one table per kind of line, a new page before a table that would start too low.
  section('Detailed Budget Breakdown');
  let y = 30;
  for (const table of breakdownTables({ inputs, expenses, customCategories, budgetNotes })) {
    if (height - MARGIN - y < TABLE_ROOM) {
      doc.addPage();
      y = 20;
    }
    doc.setTextColor(...DARK).setFont('helvetica', 'bold').setFontSize(11).text(table.title, MARGIN, y + 4);
    autoTable(doc, {
      ...grid,
      startY: y + 7,
      margin: { ...grid.margin, top: 20 },
      styles: { ...grid.styles, fontSize: 8, cellPadding: 3 },
      headStyles: { fillColor: LIGHT, textColor: DARK, fontStyle: 'bold' },
      head: [table.head],
      body: table.body,
    });
    y = lastY() + 8;
  }

  // Income.
  section('Income Detail');
  if (incomes.length) {
    autoTable(doc, {
      ...grid,
      startY: 30,
      styles: { ...grid.styles, fontSize: 8, cellPadding: 3 },
      head: [['Date', 'Description', 'Location', 'Original', 'GBP', 'Tax %', 'Net', 'Notes']],
      body: incomes.map((i) => [day(i.date), String(i.description ?? ''), String(i.location ?? ''), `${String(i.currency ?? 'GBP')} ${money(amountOf(i.amount))}`,
        money(amountOf(i.amount_gbp ?? i.amount)), String(i.withholding_tax_rate ?? ''), money(amountOf(i.net_income_gbp ?? i.amount_gbp ?? i.amount)), String(i.notes ?? '')]) as RowInput[],
      foot: [['TOTAL NET INCOME', '', '', '', '', '', pounds(figures.netIncome), '']],
      footStyles: { fillColor: DARK, textColor: 255, fontStyle: 'bold' },
    });
  } else {
    doc.setTextColor(...MUTED).setFont('helvetica', 'italic').setFontSize(10).text('No income records found', MARGIN, 36);
  }

  // Expenses.
  section('Expense Detail');
  if (expenses.length) {
    autoTable(doc, {
      ...grid,
      startY: 30,
      styles: { ...grid.styles, fontSize: 7, cellPadding: 2 },
      head: [['Date', 'Category', 'Payment', 'Description', 'Location', 'Amount', 'Notes']],
      body: expenses.map((e) => [expenseDay(e), capitalised(e.category), capitalised(e.payment_method), (e.description ?? '').slice(0, 25),
        (e.location ?? '').slice(0, 15), pounds(amountOf(e.amount)), e.notes ?? '']),
      foot: [['TOTAL EXPENSES', '', '', '', '', pounds(figures.spent), '']],
      footStyles: { fillColor: DARK, textColor: 255, fontStyle: 'bold' },
    });
  } else {
    doc.setTextColor(...MUTED).setFont('helvetica', 'italic').setFontSize(10).text('No expense records found', MARGIN, 36);
  }

  // Budget summary and VAT.
  section('Budget Summary');
  const groups: Array<[string, ReadonlyArray<{ total_cost?: unknown; vat_amount?: unknown }>]> = [
    ['Salaries', inputs.salaries],
    ['Accommodation', inputs.accommodations],
    ['Bus and Trucking Expenses', inputs.busExpenses],
    ['Per Diems', inputs.otherLines.filter((l) => l.category === 'per_diems')],
    ['Airfares & Ground Transport', inputs.otherLines.filter((l) => l.category === 'airfares_ground_transport')],
    ['Miscellaneous Expenses', inputs.otherLines.filter((l) => l.category === 'misc_expenses')],
    ['Production Expenses', inputs.otherLines.filter((l) => l.category === 'production_expenses')],
    ['Production Rehearsal', inputs.otherLines.filter((l) => l.category === 'production_rehearsal_expenses')],
  ];
  const total = (lines: ReadonlyArray<{ total_cost?: unknown }>) => sumDecimals(lines.map((l) => amountOf(l.total_cost)));
  doc.setTextColor(...DARK).setFont('helvetica', 'bold').setFontSize(12).text('Budgeted Expenses by Category', MARGIN, 32);
  autoTable(doc, {
    ...grid,
    startY: 36,
    head: [['Category', 'Items', 'Amount (GBP)']],
    body: groups.map(([label, lines]) => [label, String(lines.length), pounds(total(lines))]),
    foot: [['TOTAL BUDGETED', String(inputs.salaries.length + inputs.accommodations.length + inputs.busExpenses.length + inputs.otherLines.length), pounds(figures.totalBudget)]],
    footStyles: { fillColor: DARK, textColor: 255, fontStyle: 'bold' },
    columnStyles: { 1: { halign: 'right' }, 2: { halign: 'right' } },
  });
  const noteY = lastY() + 10;
  doc.setFillColor(240, 249, 255).rect(MARGIN, noteY, inner, 22, 'F');
  doc.setFillColor(2, 132, 199).rect(MARGIN, noteY, 1.5, 22, 'F');
  doc.setTextColor(...TEXT).setFont('helvetica', 'bold').setFontSize(9).text('Note:', MARGIN + 5, noteY + 7);
  doc.setFont('helvetica', 'normal').text('This report provides a comprehensive breakdown of all budgeted and actual expenses for the tour period.', MARGIN + 5, noteY + 12);
  doc.text('All amounts are presented in British Pounds (GBP) unless otherwise noted.', MARGIN + 5, noteY + 17);

  section('VAT Breakdown');
  const vatOf = (lines: ReadonlyArray<{ vat_amount?: unknown }>) => sumDecimals(lines.map((l) => amountOf(l.vat_amount)));
  const vatRows: Array<[string, ReadonlyArray<{ total_cost?: unknown; vat_amount?: unknown }>]> = [
    ['Accommodation', inputs.accommodations],
    ['Bus and Trucking Expenses', inputs.busExpenses],
    ...analysisCategories(customCategories).map(({ label, key }): [string, readonly { total_cost?: unknown; vat_amount?: unknown }[]] => [label, inputs.otherLines.filter((l) => l.category === key)]),
  ];
  const allVat = vatOf([...inputs.accommodations, ...inputs.busExpenses, ...inputs.otherLines] as ReadonlyArray<{ vat_amount?: unknown }>);
  doc.setTextColor(...DARK).setFont('helvetica', 'bold').setFontSize(12).text('VAT Summary by Category', MARGIN, 32);
  autoTable(doc, {
    ...grid,
    startY: 36,
    head: [['Category', 'Net Amount', 'VAT Amount', 'Gross Amount']],
    body: vatRows.map(([label, lines]) => [label, pounds(total(lines).sub(vatOf(lines))), pounds(vatOf(lines)), pounds(total(lines))]),
    foot: [['TOTAL', pounds(figures.totalBudget.sub(allVat)), pounds(allVat), pounds(figures.totalBudget)]],
    footStyles: { fillColor: DARK, textColor: 255, fontStyle: 'bold' },
    columnStyles: { 1: { halign: 'right' }, 2: { halign: 'right' }, 3: { halign: 'right' } },
  });
  let vatY = lastY() + 10;
  if (height - MARGIN - vatY < TABLE_ROOM) {
    doc.addPage();
    vatY = 20;
  }
  doc.setTextColor(...DARK).setFont('helvetica', 'bold').setFontSize(12).text('Detailed VAT Items', MARGIN, vatY);
  const vatItems = vatItemRows({ inputs, customCategories });
  if (vatItems.length) {
    autoTable(doc, {
      ...grid,
      startY: vatY + 4,
      margin: { ...grid.margin, top: 20 },
      head: [['Description', 'Category', 'VAT Treatment', 'VAT Amount']],
      body: vatItems,
      columnStyles: { 3: { halign: 'right' } },
    });
  } else {
    doc.setTextColor(...MUTED).setFont('helvetica', 'italic').setFontSize(10).text('No VAT items recorded', MARGIN, vatY + 8);
  }

  // Footers: every page but the cover, counted without it.
  const pages = doc.getNumberOfPages();
  for (let page = 2; page <= pages; page++) {
    doc.setPage(page);
    doc.setTextColor(...MUTED).setFont('helvetica', 'normal').setFontSize(8);
    doc.text(`Tourvane ${today.getFullYear()} • Confidential Financial Report`, MARGIN, height - 8);
    doc.text(`Page ${page - 1} of ${pages - 1}`, width - MARGIN, height - 8, { align: 'right' });
  }
  return doc;
}

export async function exportTourFinancialReport(input: ReportInput): Promise<boolean> {
  const fonts = await pdfFontsFor(input.tour, input.inputs, input.expenses, input.incomes, input.customCategories, input.budgetNotes);
  return savePdf(buildTourFinancialReport(input, fonts), exportFileName([input.tour.name || 'Tour', 'Budget Report'], 'pdf', 'Budget Report'));
}
