// "Export Budget Report": draws and saves the tour financial report of the chosen scenario.
import { useState } from 'react';
import { Button } from '../../app/ui/button';
import { exportTourFinancialReport, type ReportInput } from './tourFinancialReport';

export function ExportBudgetReportButton({ report }: { report: ReportInput }) {
  const [running, setRunning] = useState(false);
  const run = async () => {
    setRunning(true);
    try {
      await exportTourFinancialReport(report);
    } catch (error) {
      console.error('[TourFinancialReport] export failed:', error instanceof Error ? error.message : String(error));
      window.alert('Failed to export budget report');
    } finally {
      setRunning(false);
    }
  };
  return (
    <Button variant="secondary" size="sm" disabled={running} onClick={() => void run()}>
      {running ? 'Generating...' : 'Export Budget Report'}
    </Button>
  );
}
