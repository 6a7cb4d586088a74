// The names the budget reports are saved under.

/** The PDF: tour name + " - Budget Summary.pdf". */
export function budgetPdfFileName(tourName: string | null | undefined): string {
  return tourName ? tourName + ' - Budget Summary.pdf' : 'Budget Summary.pdf';
}

/** The workbook: tour name + " - Budget" (+ " (scenario)") + ".xlsx". */
export function workbookFileName(tourName: string | null | undefined, scenarioName: string | null): string {
  return (tourName || 'Tour') + ' - Budget' + (scenarioName ? ` (${scenarioName})` : '') + '.xlsx';
}
