// The stand's pricelist as an A4 page: the artist's logo or name, "PRICELIST", an optional subtitle, one row
// per item with its price, and the note (already rendered to an image) at the foot of the page.
import { jsPDF } from 'jspdf';
import { embedFonts } from '../../documents/pdf/fontedPdf';
import type { PdfFonts } from '../../documents/pdf/pdfFonts';
import { autoItemSize, pricelistPriceText, type PriceRow, type PricelistEntry } from '../logic/exports';
import { drawBrand, pageHeight, pageWidth, type PdfLogo } from './pdfLayout';

const MARGIN = 40;
const NOTE_MAX_HEIGHT = 140;

export interface PricelistPdfInput {
  rows: readonly PricelistEntry[];
  prices: readonly PriceRow[];
  currency: string;
  artistName: string;
  subtitle: string;
  logo: PdfLogo | null;
  /** The note rendered to a PNG (pixels), or null without one. */
  note: PdfLogo | null;
  /** A fixed item size in points, or "auto" to fit the page. */
  itemSize: number | 'auto';
}

/** The note's printed size: the content width, lowered to at most 140 pt high (narrower, keeping its proportions). */
export function noteBox(note: Pick<PdfLogo, 'w' | 'h'>, contentWidth: number): { w: number; h: number } {
  const h = (note.h * contentWidth) / Math.max(1, note.w);
  return h <= NOTE_MAX_HEIGHT ? { w: contentWidth, h } : { w: (contentWidth * NOTE_MAX_HEIGHT) / h, h: NOTE_MAX_HEIGHT };
}

/** A name cut with "…" to fit `width` at the current font. */
function fitted(doc: jsPDF, text: string, width: number): string {
  if (doc.getTextWidth(text) <= width) return text;
  let cut = text;
  while (cut.length > 1 && doc.getTextWidth(`${cut}…`) > width) cut = cut.slice(0, -1);
  return `${cut}…`;
}

export function pricelistPdf(input: PricelistPdfInput & { fonts: PdfFonts }): jsPDF {
  const doc = embedFonts(new jsPDF({ unit: 'pt', format: 'a4' }), input.fonts);
  const width = pageWidth(doc);
  const bottom = pageHeight(doc) - MARGIN;
  const content = width - 2 * MARGIN;
  let y = MARGIN + drawBrand(doc, { logo: input.logo, name: input.artistName.toUpperCase(), x: width / 2, top: MARGIN, logoHeight: 70, logoMaxWidth: 220, fontSize: 22, align: 'center' });
  doc.setFont('helvetica', 'bold').setFontSize(16).setTextColor(0).text('PRICELIST', width / 2, y + 26, { align: 'center' });
  y += 34;
  if (input.subtitle.trim()) {
    doc.setFont('helvetica', 'normal').setFontSize(10).setTextColor(110).text(input.subtitle.trim(), width / 2, y + 12, { align: 'center' });
    y += 16;
  }
  y += 18;

  let noteTop = bottom;
  if (input.note) {
    const box = noteBox(input.note, content);
    noteTop = bottom - box.h;
    doc.addImage(input.note.data, 'PNG', MARGIN + (content - box.w) / 2, noteTop, box.w, box.h);
  }
  const size = input.itemSize === 'auto' ? autoItemSize(input.rows.length, noteTop - 12 - y) : input.itemSize;
  const step = size * 1.7 + 4;
  doc.setTextColor(0).setFontSize(size);
  for (const row of input.rows) {
    // A fixed size may not fit: the rest continues on a new page rather than running under the note.
    if (y + step > (doc.getNumberOfPages() === 1 ? noteTop - 12 : bottom)) {
      doc.addPage();
      y = MARGIN;
    }
    const base = y + size;
    doc.setFont('helvetica', 'bold').text(fitted(doc, row.printedName, content * 0.72), MARGIN, base);
    doc.setFont('helvetica', 'normal').text(pricelistPriceText(row.itemId, input.prices, input.currency), width - MARGIN, base, { align: 'right' });
    y += step;
  }
  return doc;
}
