// The Summary's "Export" card: the close-out PDF and the workbook of the chosen scenario.
import { FileSpreadsheet, FileText } from 'lucide-react';
import type { ReactNode } from 'react';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import type { TourRecord } from '../../store/entityMap';
import { BudgetReportExcel } from './BudgetReportExcel';
import { BudgetReportPdf } from './BudgetReportPdf';
import type { ReportTriggerProps } from './reportTrigger';

function Entry({ icon, title, hint, onClick, exporting, progress }: ReportTriggerProps & { icon: ReactNode; title: string; hint: string }) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={exporting}
      className="flex items-start gap-3 rounded-lg border border-border bg-surface p-3 text-left transition-colors hover:bg-surface-raised disabled:opacity-60"
    >
      <span className="mt-0.5 text-primary">{icon}</span>
      <span>
        <span className="block font-medium">{progress ?? title}</span>
        <span className="block text-xs text-muted-foreground">{hint}</span>
      </span>
    </button>
  );
}

export function SummaryExports({ tour, scenarioId }: { tour: TourRecord; scenarioId: string | null }) {
  return (
    <Card data-testid="summary-exports">
      <CardHeader>
        <CardTitle>Export</CardTitle>
      </CardHeader>
      <CardContent className="grid gap-2 sm:grid-cols-2">
        <BudgetReportPdf
          tour={tour}
          scenarioId={scenarioId}
          renderTrigger={(p) => <Entry {...p} icon={<FileText className="h-5 w-5" />} title="Final Report (PDF)" hint="Polished close-out document — use after the tour finishes" />}
        />
        <BudgetReportExcel
          tour={tour}
          scenarioId={scenarioId}
          renderTrigger={(p) => <Entry {...p} icon={<FileSpreadsheet className="h-5 w-5" />} title="Spreadsheet (Excel)" hint="Multi-sheet workbook for modeling and what-if scenarios" />}
        />
      </CardContent>
    </Card>
  );
}
