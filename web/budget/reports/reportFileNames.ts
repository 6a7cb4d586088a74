// The names the budget reports are saved under.
import { cleanFileName, exportFileName } from '../../documents/exports/fileNames';

/** The PDF: tour name + " - Budget Summary.pdf". */
export function budgetPdfFileName(tourName: string | null | undefined): string {
  return exportFileName([tourName, 'Budget Summary'], 'pdf', 'Budget Summary');
}

/** The workbook: tour name + " - Budget" (+ " (scenario)") + ".xlsx". */
export function workbookFileName(tourName: string | null | undefined, scenarioName: string | null): string {
  return cleanFileName((tourName || 'Tour') + ' - Budget' + (scenarioName ? ` (${scenarioName})` : ''), 'xlsx', 'Budget');
}
