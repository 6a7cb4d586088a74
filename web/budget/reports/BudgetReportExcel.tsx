// The budget workbook of a tour's chosen scenario, handed straight to the export helper.
import { FileSpreadsheet } from 'lucide-react';
import { Button } from '../../foundation/ui/button';
import { saveExcel, useExportRun } from '../../documents/exports';
import type { TourRecord } from '../../store/entityMap';
import { workbookFileName } from './reportFileNames';
import { signForWorkbook } from './reportLinks';
import { errorMessage, type RenderReportTrigger } from './reportTrigger';
import { useBudgetReport } from './useBudgetReport';
import { toast } from '../../foundation/ui/toaster';

interface Props {
  tour: TourRecord;
  scenarioId: string | null;
  renderTrigger?: RenderReportTrigger;
}

export function BudgetReportExcel({ tour, scenarioId, renderTrigger }: Props) {
  const report = useBudgetReport(tour, scenarioId);
  const { progress, run: runExport } = useExportRun();
  // Busy while exporting, and while the budget is still being read.
  const busy = progress !== null || report === null;

  const run = async () => {
    try {
      await runExport('Generating spreadsheet...', async () => {
        if (!report) throw new Error('Budget data is not available. Please wait for data to load.');
        // ExcelJS is loaded on the first export only.
        const { buildBudgetWorkbook } = await import('./budgetWorkbook');
        const workbook = await buildBudgetWorkbook(report, signForWorkbook);
        await saveExcel(await workbook.xlsx.writeBuffer(), workbookFileName(tour.name, report.scenarioName));
      });
    } catch (error) {
      console.error('[BudgetReportExcel] Export error:', errorMessage(error));
      toast.error('Failed to export budget spreadsheet');
    }
  };

  return renderTrigger ? (
    <>{renderTrigger({ onClick: () => void run(), exporting: busy, progress })}</>
  ) : (
    <Button type="button" size="sm" variant="outline" onClick={() => void run()} disabled={busy}>
      <FileSpreadsheet className="h-4 w-4" /> {progress ?? 'Export Excel'}
    </Button>
  );
}
