// The guest list as an A4 PDF: title block, totals, a striped table of the exported guests and a footer on
// every page.
import { jsPDF } from 'jspdf';
import { embedFonts } from '../../documents/pdf/fontedPdf';
import type { PdfFonts } from '../../documents/pdf/pdfFonts';
import { autoTable } from 'jspdf-autotable';
import { exportedGuests, passLabel, plusOnesOf, statusOf, type GuestLike, type GuestTotals } from './guestRules';

export interface GuestListPdfInput {
  guests: readonly GuestLike[];
  tourName: string;
  dayName: string;
  dayDate: string;
  totals: GuestTotals;
  limit: number;
  exportedAt: string;
}

export function guestListPdf({ guests, tourName, dayName, dayDate, totals, limit, exportedAt }: GuestListPdfInput, fonts: PdfFonts): jsPDF {
  const doc = embedFonts(new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' }), fonts);
  doc.setFont('helvetica', 'bold').setFontSize(18);
  doc.text('Guest List', 14, 20);
  doc.setFont('helvetica', 'normal').setFontSize(12);
  doc.text((tourName || 'Tour') + ' - ' + (dayName || 'Venue'), 14, 28);
  doc.setFontSize(10);
  doc.text('Date: ' + dayDate, 14, 35);
  doc.text('Total: ' + totals.counted + ' confirmed / ' + limit + ' max (' + totals.seats + ' seats)', 14, 42);
  autoTable(doc, {
    startY: 50,
    head: [['#', 'Name', '+1s', 'Pass Type', 'Status', 'Email', 'Phone']],
    body: exportedGuests(guests).map((guest, index) => [
      String(index + 1),
      guest.guest_name ?? '',
      plusOnesOf(guest) > 0 ? '+' + plusOnesOf(guest) : '-',
      passLabel(guest.pass_type),
      statusOf(guest.status).label,
      guest.contact_email || '-',
      guest.contact_phone || '-',
    ]),
    theme: 'striped',
    headStyles: { fillColor: [234, 88, 12], textColor: 255 },
    styles: { fontSize: 9, cellPadding: 2 },
    columnStyles: { 0: { cellWidth: 10 }, 1: { cellWidth: 35 }, 2: { cellWidth: 15 }, 3: { cellWidth: 25 }, 4: { cellWidth: 22 }, 5: { cellWidth: 40 }, 6: { cellWidth: 30 } },
  });
  const pages = doc.getNumberOfPages();
  const height = doc.internal.pageSize.getHeight();
  for (let page = 1; page <= pages; page += 1) {
    doc.setPage(page);
    doc.setFontSize(8).setTextColor(128);
    doc.text('Exported from Tourvane - ' + exportedAt, 14, height - 10);
  }
  return doc;
}
