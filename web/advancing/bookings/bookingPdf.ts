// The bookings as an A4 landscape PDF: flights, hotels and transport in this order, every date group on its
// own page under a dark band naming artist, tour, date and section, one table row per passenger.
import { jsPDF } from 'jspdf';
import { embedFonts } from '../../documents/pdf/fontedPdf';
import type { PdfFonts } from '../../documents/pdf/pdfFonts';
import { autoTable } from 'jspdf-autotable';
import { dayMonthYear } from './bookingDisplay';
import type { AdvanceBooking } from './bookingRecord';
import { PDF_SECTIONS, type ExportNames } from './bookingExportRows';
import { exportGroups } from './bookingWorkbook';

const DARK: [number, number, number] = [30, 41, 59];
const LIGHT_GREY: [number, number, number] = [241, 245, 249];
const SHADE: [number, number, number] = [248, 250, 252];

export function bookingPdf(bookings: readonly AdvanceBooking[], chosen: ReadonlySet<string> | null, names: ExportNames, fonts: PdfFonts): jsPDF {
  const doc = embedFonts(new jsPDF({ orientation: 'landscape', unit: 'mm', format: 'a4' }), fonts);
  const pageWidth = doc.internal.pageSize.getWidth();
  let firstPage = true;
  for (const section of PDF_SECTIONS) {
    const inSection = bookings.filter((booking) => booking.booking_type === section.type);
    for (const group of exportGroups(inSection, chosen)) {
      if (!firstPage) doc.addPage();
      firstPage = false;
      doc.setFillColor(...DARK).rect(0, 0, pageWidth, 32, 'F');
      doc.setTextColor(255);
      doc.setFont('helvetica', 'bold').setFontSize(16).text(names.artistName || 'Artist', pageWidth / 2, 12, { align: 'center' });
      doc.setFont('helvetica', 'normal').setFontSize(11).text(names.tourName || 'Tour', pageWidth / 2, 20, { align: 'center' });
      doc.setFontSize(10).text((group.date ? dayMonthYear(group.date) : 'No Date Assigned') + ' — ' + section.title, pageWidth / 2, 27, { align: 'center' });
      autoTable(doc, {
        startY: 37,
        head: [[...section.head]],
        body: group.bookings.flatMap((booking) => section.rows(booking)),
        theme: 'grid',
        styles: { fontSize: 8.5, textColor: DARK },
        headStyles: { fontStyle: 'bold', fontSize: 8, fillColor: LIGHT_GREY, textColor: [51, 65, 85] },
        alternateRowStyles: { fillColor: SHADE },
        columnStyles: { 0: { fontStyle: 'bold', cellWidth: 30 } },
        margin: { bottom: 14 },
      });
    }
  }
  const height = doc.internal.pageSize.getHeight();
  for (let page = 1; page <= doc.getNumberOfPages(); page += 1) {
    doc.setPage(page);
    doc.setFont('helvetica', 'normal').setFontSize(8).setTextColor(148);
    doc.text('Exported from Tourvane', pageWidth / 2, height - 6, { align: 'center' });
  }
  return doc;
}
