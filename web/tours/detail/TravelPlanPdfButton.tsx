// "Export PDF" of the shown travel plans, with the embedded font fetched from the application's own files.
import { FileDown } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../app/ui/button';
import { savePdf } from '../../documents/exports';
import type { TourRecord } from '../../store/entityMap';
import boldUrl from './fonts/DejaVuSans-Bold.ttf?url';
import obliqueUrl from './fonts/DejaVuSans-Oblique.ttf?url';
import regularUrl from './fonts/DejaVuSans.ttf?url';
import { buildTravelPlanPdf, bytesToBase64, travelPlanFileName, type PdfPlan } from './travelPlanPdf';

async function fontFile(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error('Font not available: ' + response.status);
  return bytesToBase64(new Uint8Array(await response.arrayBuffer()));
}

export function TravelPlanPdfButton({ tour, travelPlans }: { tour: TourRecord; travelPlans: readonly PdfPlan[] }) {
  const [busy, setBusy] = useState(false);
  const exportPdf = async () => {
    setBusy(true);
    try {
      const [regular, bold, oblique] = await Promise.all([fontFile(regularUrl), fontFile(boldUrl), fontFile(obliqueUrl)]);
      const doc = buildTravelPlanPdf(tour.name ?? 'Tour', travelPlans, { regular, bold, oblique });
      await savePdf(doc, travelPlanFileName(tour.name));
    } catch (error) {
      console.error('[TravelPlanPdfButton] Export failed:', error);
      window.alert('Export failed: ' + (error instanceof Error ? error.message : String(error)));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Button size="sm" variant="secondary" disabled={busy || travelPlans.length === 0} onClick={() => void exportPdf()}>
      <FileDown className="h-4 w-4" /> Export PDF
    </Button>
  );
}
