// Saving the inventory: the CSV and the PDF, and the toast that confirms it only once the file was written.
import { jsPDF } from 'jspdf';
import { embedFonts } from '../../documents/pdf/fontedPdf';
import type { PdfFonts } from '../../documents/pdf/pdfFonts';
import { autoTable } from 'jspdf-autotable';
import { inventorySymbol } from './currencies';
import { inventoryCsv, inventoryFileName, type InventoryRow } from './exports';
import { plural } from './stock';

/** Saves the CSV; answers the toast to show, or null when the user cancelled the save. */
export async function exportInventoryCsv(
  rows: readonly InventoryRow[],
  currency: string,
  tourName: string | null | undefined,
  save: (text: string, fileName: string) => Promise<boolean>,
): Promise<string | null> {
  const saved = await save(inventoryCsv(rows, currency), inventoryFileName(tourName, currency, 'csv'));
  return saved ? `Exported ${plural(rows.length, 'row')} to CSV` : null;
}

/** The inventory as an A4 table; stock below a fifth of its start is printed bold red. */
export function inventoryPdf(rows: readonly InventoryRow[], currency: string, tourName: string, today: Date, fonts: PdfFonts): jsPDF {
  const doc = embedFonts(new jsPDF({ unit: 'pt', format: 'a4' }), fonts);
  const symbol = inventorySymbol(currency);
  doc.setFont('helvetica', 'bold').setFontSize(18).text('Merch Inventory', 40, 56);
  const day = today.toLocaleDateString('en-GB', { day: 'numeric', month: 'long', year: 'numeric' });
  doc.setFont('helvetica', 'normal').setFontSize(10).setTextColor(110).text([tourName, day, `Prices in ${symbol} ${currency}`].join('  ·  '), 40, 74);
  doc.setTextColor(0);
  autoTable(doc, {
    startY: 90,
    margin: { left: 40, right: 40 },
    head: [['Item Name', 'Variant', 'Current', 'Starting', `Price (${symbol})`]],
    body: rows.map((r) => [r.itemName, r.variant || '—', String(r.current), String(r.starting), r.price ? r.price.toFixed(2) : '—']),
    didParseCell: (cell) => {
      const row = rows[cell.row.index];
      if (cell.section === 'body' && cell.column.index === 2 && row && row.starting > 0 && row.current / row.starting < 0.2) {
        cell.cell.styles.fontStyle = 'bold';
        cell.cell.styles.textColor = [200, 30, 30];
      }
    },
  });
  return doc;
}
