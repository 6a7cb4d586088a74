// "Export PDF" of the shown travel plans, with the embedded font fetched from the application's own files.
import { FileDown } from 'lucide-react';
import { Button } from '../../foundation/ui/button';
import { savePdf, useExportRun } from '../../documents/exports';
import type { TourRecord } from '../../store/entityMap';
import { pdfFontsFor } from '../../documents/pdf/fontedPdf';
import { buildTravelPlanPdf, travelPlanFileName, type PdfPlan } from './travelPlanPdf';
import { toast } from '../../foundation/ui/toaster';

export function TravelPlanPdfButton({ tour, travelPlans }: { tour: TourRecord; travelPlans: readonly PdfPlan[] }) {
  const { progress, run } = useExportRun();
  const exportPdf = async () => {
    try {
      await run('Generating PDF...', async () => {
        const doc = buildTravelPlanPdf(tour.name ?? 'Tour', travelPlans, await pdfFontsFor(tour.name, travelPlans));
        await savePdf(doc, travelPlanFileName(tour.name));
      });
    } catch (error) {
      console.error('[TravelPlanPdfButton] Export failed:', error);
      toast.error('Export failed: ' + (error instanceof Error ? error.message : String(error)));
    }
  };
  return (
    <Button size="sm" variant="secondary" disabled={progress !== null || travelPlans.length === 0} onClick={() => void exportPdf()}>
      <FileDown className="h-4 w-4" /> {progress ?? 'Export PDF'}
    </Button>
  );
}
