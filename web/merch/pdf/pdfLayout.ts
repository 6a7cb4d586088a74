// What every merch PDF shares: the artist's logo (or name) at the top, bold section headings, bullet lists
// that move to a new page when the current one is full, a table in the house style, and a footer on every page.
import type { jsPDF } from 'jspdf';
import { autoTable, type RowInput } from 'jspdf-autotable';

/** A logo ready to print: a PNG data address and its size in pixels. */
export interface PdfLogo {
  data: string;
  w: number;
  h: number;
}

/** The logo's printed size: `height` points high, narrowed to `maxWidth` (keeping its proportions) when wider. */
export function logoBox(logo: Pick<PdfLogo, 'w' | 'h'>, height: number, maxWidth: number): { w: number; h: number } {
  const ratio = logo.w > 0 && logo.h > 0 ? logo.w / logo.h : 1;
  const width = height * ratio;
  return width <= maxWidth ? { w: width, h: height } : { w: maxWidth, h: maxWidth / ratio };
}

export interface BrandSpec {
  logo: PdfLogo | null;
  /** Printed in bold when there is no logo or it cannot be placed; nothing when empty. */
  name: string;
  x: number;
  top: number;
  logoHeight: number;
  logoMaxWidth: number;
  fontSize: number;
  align?: 'left' | 'center';
}

/** Draws the logo, else the name; answers the height used. A logo that cannot be placed never fails the document. */
export function drawBrand(doc: jsPDF, spec: BrandSpec): number {
  const centred = spec.align === 'center';
  if (spec.logo) {
    try {
      const box = logoBox(spec.logo, spec.logoHeight, spec.logoMaxWidth);
      doc.addImage(spec.logo.data, 'PNG', centred ? spec.x - box.w / 2 : spec.x, spec.top, box.w, box.h);
      return box.h;
    } catch (error) {
      console.warn('[merchPdf] logo could not be placed, printing the name:', error instanceof Error ? error.message : String(error));
    }
  }
  if (!spec.name) return 0;
  doc.setFont('helvetica', 'bold').setFontSize(spec.fontSize).setTextColor(0);
  doc.text(spec.name, spec.x, spec.top + spec.fontSize * 0.8, { align: centred ? 'center' : 'left' });
  return spec.fontSize;
}

export const pageWidth = (doc: jsPDF) => doc.internal.pageSize.getWidth();
export const pageHeight = (doc: jsPDF) => doc.internal.pageSize.getHeight();

/** Starts a new page (same format and orientation) when `needed` points do not fit below `y`; answers the y to use. */
export function roomFor(doc: jsPDF, y: number, needed: number, margin: number): number {
  if (y + needed <= pageHeight(doc) - margin) return y;
  doc.addPage();
  return margin;
}

/** A bold heading; answers the y below it. */
export function heading(doc: jsPDF, text: string, y: number, margin: number, size = 12): number {
  const top = roomFor(doc, y, size + 20, margin);
  doc.setFont('helvetica', 'bold').setFontSize(size).setTextColor(0).text(text, margin, top + size);
  return top + size + 6;
}

/** Plain lines under each other (10 pt); answers the y below them. */
export function lines(doc: jsPDF, texts: readonly string[], y: number, margin: number): number {
  let at = y;
  doc.setFont('helvetica', 'normal').setFontSize(10).setTextColor(0);
  for (const text of texts) {
    for (const part of doc.splitTextToSize(text, pageWidth(doc) - 2 * margin) as string[]) {
      at = roomFor(doc, at, 14, margin);
      doc.text(part, margin, at + 10);
      at += 14;
    }
  }
  return at;
}

/** A heading with "• " lines under it, or "(none logged)"; answers the y below. */
export function bulletSection(doc: jsPDF, title: string, items: readonly string[], y: number, margin: number): number {
  const top = heading(doc, title, y, margin, 11);
  return lines(doc, items.length ? items.map((item) => `• ${item}`) : ['(none logged)'], top, margin) + 6;
}

/** A table in the merch style from `y`; answers the y below it. Empty cells print "—". */
export function table(
  doc: jsPDF,
  head: readonly string[],
  body: ReadonlyArray<readonly string[]>,
  y: number,
  margin: number,
  options: { boldLastRow?: boolean; fontSize?: number } = {},
): number {
  const rows: RowInput[] = body.map((cells, index) =>
    cells.map((cell) => ({
      content: cell === '' ? '—' : cell,
      styles: options.boldLastRow && index === body.length - 1 ? { fontStyle: 'bold' as const } : {},
    })),
  );
  autoTable(doc, {
    startY: y,
    margin: { left: margin, right: margin, top: margin, bottom: margin },
    head: [[...head]],
    body: rows,
    theme: 'striped',
    styles: { fontSize: options.fontSize ?? 9, cellPadding: 4 },
    headStyles: { fillColor: [31, 41, 51], textColor: 255, fontStyle: 'bold' },
  });
  return (doc as jsPDF & { lastAutoTable: { finalY: number } }).lastAutoTable.finalY + 14;
}

/** Right-aligned grey lines at the top right; answers the y below the last. */
export function rightColumn(doc: jsPDF, texts: readonly string[], top: number, margin: number, size = 10): number {
  doc.setFont('helvetica', 'normal').setFontSize(size).setTextColor(60);
  let y = top + size;
  for (const text of texts) {
    doc.text(text, pageWidth(doc) - margin, y, { align: 'right' });
    y += size + 3;
  }
  doc.setTextColor(0);
  return y;
}

/** The same small grey footer at the foot of every page. */
export function stampFooter(doc: jsPDF, text: string, margin: number): void {
  const pages = doc.getNumberOfPages();
  for (let n = 1; n <= pages; n++) {
    doc.setPage(n);
    doc.setFont('helvetica', 'normal').setFontSize(8).setTextColor(120);
    doc.text(text, margin, pageHeight(doc) - margin / 2);
  }
  doc.setTextColor(0);
}
