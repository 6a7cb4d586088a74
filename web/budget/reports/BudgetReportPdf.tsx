// The close-out PDF of a tour's chosen scenario: "Export options" (routing page or not), then the preview
// from which it is saved.
import { FileText } from 'lucide-react';
import { useState } from 'react';
import type { jsPDF } from 'jspdf';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { PdfPreviewDialog } from '../../documents/pdf';
import { useExportRun } from '../../documents/exports';
import type { TourRecord } from '../../store/entityMap';
import { budgetPdfFileName } from './reportFileNames';
import { signForPdf } from './reportLinks';
import { errorMessage, type RenderReportTrigger } from './reportTrigger';
import { useBudgetReport } from './useBudgetReport';
import { toast } from '../../foundation/ui/toaster';

export const INCLUDE_ROUTING_KEY = 'budgetPdfIncludeRouting';

/** The stored choice of the routing page (on unless turned off). */
export function storedIncludeRouting(): boolean {
  return localStorage.getItem(INCLUDE_ROUTING_KEY) !== 'false';
}

interface Props {
  tour: TourRecord;
  scenarioId: string | null;
  renderTrigger?: RenderReportTrigger;
  lightMode?: boolean;
}

export function BudgetReportPdf({ tour, scenarioId, renderTrigger, lightMode }: Props) {
  const report = useBudgetReport(tour, scenarioId);
  const [optionsOpen, setOptionsOpen] = useState(false);
  const [includeRouting, setIncludeRouting] = useState(storedIncludeRouting);
  const { progress, run } = useExportRun();
  // Busy while exporting, and while the budget is still being read.
  const busy = progress !== null || report === null;
  const [doc, setDoc] = useState<jsPDF | null>(null);

  const open = () => {
    setIncludeRouting(storedIncludeRouting());
    setOptionsOpen(true);
  };
  const generate = async () => {
    localStorage.setItem(INCLUDE_ROUTING_KEY, includeRouting ? 'true' : 'false');
    setOptionsOpen(false);
    try {
      await run('Generating PDF...', async () => {
        // jsPDF is loaded on the first export only.
        const { buildBudgetReportPdf } = await import('./budgetReportPdf');
        setDoc(await buildBudgetReportPdf(report, { includeRouting, sign: signForPdf }));
      });
    } catch (error) {
      console.error('[BudgetReportPdf] Export error:', errorMessage(error));
      toast.error('Failed to export budget summary: ' + errorMessage(error));
    }
  };

  return (
    <>
      {renderTrigger ? (
        renderTrigger({ onClick: open, exporting: busy, progress })
      ) : (
        <Button type="button" size="sm" variant="outline" onClick={open} disabled={busy}>
          <FileText className="h-4 w-4" /> {progress ?? 'Export Summary'}
        </Button>
      )}
      <Dialog open={optionsOpen} onOpenChange={setOptionsOpen}>
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>Export options</DialogTitle>
            <DialogDescription className="sr-only">Choose what the budget summary includes.</DialogDescription>
          </DialogHeader>
          <label className="flex items-start gap-3 rounded-lg border border-border p-3 text-sm">
            <input type="checkbox" className="mt-1" checked={includeRouting} onChange={(e) => setIncludeRouting(e.target.checked)} />
            <span>
              <span className="block font-medium">Include routing page</span>
              <span className="block text-muted-foreground">Adds a final page with every tour date, venue and day type.</span>
            </span>
          </label>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => setOptionsOpen(false)}>
              Cancel
            </Button>
            <Button type="button" onClick={() => void generate()}>
              Generate PDF
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <PdfPreviewDialog
        open={doc !== null}
        onClose={() => setDoc(null)}
        doc={doc}
        filename={budgetPdfFileName(tour.name)}
        title="Budget summary — preview & export"
        lightMode={lightMode}
      />
    </>
  );
}
