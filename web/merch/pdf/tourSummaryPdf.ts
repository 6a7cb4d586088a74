// The merch tour summary as an A4 landscape PDF: units per item and show in groups of eight shows, the takings
// per currency, attendance, and the settlement of all nights.
import { jsPDF } from 'jspdf';
import { embedFonts } from '../../documents/pdf/fontedPdf';
import type { PdfFonts } from '../../documents/pdf/pdfFonts';
import { merchMoney } from '../logic/currencies';
import { bulletTexts, deductionSections, netSettlementTable } from '../logic/settlementReport';
import { attendanceText, showColumnHead, showGroups, showLabel, showNamesLines, summaryDateRange, type MerchTourSummary } from '../logic/tourSummary';
import { bulletSection, drawBrand, heading, lines, pageWidth, rightColumn, stampFooter, table, type PdfLogo } from './pdfLayout';

const MARGIN = 40;

export interface TourSummaryPdfInput {
  summary: MerchTourSummary;
  tourName: string;
  artistName: string;
  logo: PdfLogo | null;
  today: Date;
  /** The embedded fonts (`pdfFontsFor`). */
  fonts: PdfFonts;
}

export function tourSummaryPdf({ summary, tourName, artistName, logo, today, fonts }: TourSummaryPdfInput): jsPDF {
  const doc = embedFonts(new jsPDF({ unit: 'pt', format: 'a4', orientation: 'landscape' }), fonts);
  const brand = drawBrand(doc, { logo, name: artistName, x: MARGIN, top: MARGIN, logoHeight: 36, logoMaxWidth: 140, fontSize: 20 });
  doc.setFont('helvetica', 'normal').setFontSize(11).setTextColor(110).text('Merch tour summary', MARGIN, MARGIN + brand + 16);
  doc.setFontSize(10);
  const names = showNamesLines(summary.shows.map(showLabel), (text) => doc.splitTextToSize(text, pageWidth(doc) / 2) as string[]);
  const side = [tourName, ...names, summaryDateRange(summary.shows), `Shows: ${summary.shows.length}`].filter(Boolean);
  let y = Math.max(MARGIN + brand + 30, rightColumn(doc, side, MARGIN, MARGIN)) + 6;

  showGroups(summary.shows).forEach((group, index) => {
    if (index > 0) {
      doc.addPage('a4', 'landscape');
      y = MARGIN;
    }
    const body = summary.rows.map((row) => [
      row.name,
      row.variant || '—',
      row.start === null ? '—' : String(row.start),
      ...group.map((show) => String(row.sold.get(show.id) ?? 0)),
      String(row.total),
    ]);
    const startSum = summary.rows.reduce((n, row) => n + (row.start ?? 0), 0);
    body.push([
      'Total',
      '',
      String(startSum),
      ...group.map((show) => String(summary.rows.reduce((n, row) => n + (row.sold.get(show.id) ?? 0), 0))),
      String(summary.totalUnits),
    ]);
    y = table(doc, ['Item', 'Variant', 'Start', ...group.map(showColumnHead), 'Total sold'], body, y, MARGIN, { boldLastRow: true, fontSize: 8 });
  });

  y = heading(doc, 'Totals', y, MARGIN);
  y = table(
    doc,
    ['Currency', 'Card sale', 'Cash sale', 'Total'],
    [...summary.takings].map(([c, t]) => [c, merchMoney(t.card, c), merchMoney(t.cash, c), merchMoney(t.gross, c)]),
    y,
    MARGIN,
  );
  const attendance = attendanceText(summary);
  y = lines(doc, [`Items sold: ${summary.totalUnits}`, ...(attendance ? [attendance] : [])], y, MARGIN);
  for (const section of deductionSections(summary.settlement)) y = bulletSection(doc, section.title, bulletTexts(section), y + 6, MARGIN);
  const net = netSettlementTable(summary.settlement);
  y = heading(doc, 'Net settlement', y + 6, MARGIN);
  table(doc, net.head, net.rows, y, MARGIN);
  stampFooter(doc, `Compiled from Tourvane nightly sales sheets · ${today.toLocaleDateString('en-GB')}`, MARGIN);
  return doc;
}
