// "Export Budget Report": draws and saves the tour financial report of the chosen scenario, with the tour's
// custom categories and budget notes (read under the budget page's keys, so they come from its cache there).
import { Button } from '../../foundation/ui/button';
import { useExportRun } from '../../documents/exports';
import { useTourRows } from '../../budget/page/budgetQueries';
import { exportTourFinancialReport, type ReportInput } from './tourFinancialReport';
import { toast } from '../../foundation/ui/toaster';

export function ExportBudgetReportButton({ report }: { report: ReportInput }) {
  const exportRun = useExportRun();
  const customCategories = useTourRows('CustomBudgetCategory', report.tour.id);
  const budgetNotes = useTourRows('BudgetNote', report.tour.id, { limit: 500 });
  const run = async () => {
    try {
      await exportRun.run('Generating PDF...', async () => {
        // A click before the two reads answered waits for them rather than drawing the report without them.
        const categories = customCategories.data ?? (await customCategories.refetch()).data ?? [];
        const notes = budgetNotes.data ?? (await budgetNotes.refetch()).data ?? [];
        await exportTourFinancialReport({ ...report, customCategories: categories, budgetNotes: notes });
      });
    } catch (error) {
      console.error('[TourFinancialReport] export failed:', error instanceof Error ? error.message : String(error));
      toast.error('Failed to export budget report');
    }
  };
  return (
    <Button variant="secondary" size="sm" disabled={exportRun.progress !== null} onClick={() => void run()}>
      {exportRun.progress !== null ? 'Generating...' : 'Export Budget Report'}
    </Button>
  );
}
