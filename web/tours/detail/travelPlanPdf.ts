// The travel plan as an A4 PDF: days in order, each plan on its line. DejaVu Sans is embedded so that
// arrows and names in any Latin, Greek or Cyrillic script print as written.
import { cleanFileName } from '../../documents/exports/fileNames';
import { jsPDF } from 'jspdf';
import { embedFonts } from '../../documents/pdf/fontedPdf';
import { PDF_FONT, type PdfFonts } from '../../documents/pdf/pdfFonts';
import { groupByDay, longDay } from './travelPlanList';

export interface PdfPlan {
  id: string;
  crew_name?: string | null;
  travel_method?: string | null;
  departs_from?: string | null;
  arrives_to?: string | null;
  departs_at?: string | null;
  provider?: string | null;
  carrier_number?: string | null;
  booking_ref?: string | null;
  notes?: string | null;
}

const MARGIN = 15;
const PAGE_END = 270;
const FONT = PDF_FONT;

export function travelPlanFileName(tourName: string | null | undefined): string {
  return cleanFileName((tourName || 'Tour') + '_Travel_Plan', 'pdf', 'Travel_Plan');
}

export function buildTravelPlanPdf(tourName: string, plans: readonly PdfPlan[], fonts: PdfFonts): jsPDF {
  const doc = embedFonts(new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' }), fonts);
  const width = doc.internal.pageSize.getWidth() - 2 * MARGIN;
  let y = MARGIN + 7;
  const room = (needed: number) => {
    if (y + needed > PAGE_END) {
      doc.addPage();
      y = MARGIN + 5;
    }
  };

  doc.setFont(FONT, 'bold').setFontSize(22).setTextColor(0);
  doc.text(tourName, MARGIN, y);
  y += 9;
  doc.setFont(FONT, 'normal').setFontSize(16);
  doc.text('Travel Plan', MARGIN, y);
  y += 10;

  for (const group of groupByDay(plans)) {
    room(20);
    doc.setFillColor(240, 240, 240).rect(MARGIN, y - 5, width, 8, 'F');
    doc.setFont(FONT, 'bold').setFontSize(12).setTextColor(0);
    doc.text(longDay(group.day), MARGIN + 2, y);
    y += 9;
    for (const plan of group.plans) {
      room(16);
      doc.setFontSize(10).setFont(FONT, 'normal').setTextColor(0);
      doc.text((plan.departs_at ?? '').slice(11, 16), MARGIN, y);
      doc.text((plan.travel_method ?? 'flight').toUpperCase(), MARGIN + 14, y);
      doc.setFont(FONT, 'bold');
      doc.text(plan.crew_name ?? '', MARGIN + 36, y);
      doc.setFont(FONT, 'normal');
      doc.text((plan.departs_from ?? '') + ' → ' + (plan.arrives_to ?? ''), MARGIN + 90, y);
      y += 5;
      const details = [plan.provider, plan.carrier_number].filter(Boolean).join(' • ') + (plan.booking_ref ? ' • Ref: ' + plan.booking_ref : '');
      if (details) {
        doc.setFontSize(9).setTextColor(110);
        doc.text(details.replace(/^ • /, ''), MARGIN + 14, y);
        y += 4.5;
      }
      if (plan.notes) {
        doc.setFontSize(9).setTextColor(110).setFont(FONT, 'italic');
        const lines = doc.splitTextToSize('Note: ' + plan.notes, width - 14) as string[];
        doc.text(lines, MARGIN + 14, y);
        y += 4.5 * lines.length;
      }
      y += 3;
    }
    y += 2;
  }
  return doc;
}
