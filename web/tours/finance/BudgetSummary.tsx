// The Overview tab's "Budget Summary": the scenario selector, budgeted against actual per category, the
// projected result and the management commission (chosen here by editors, written into the tour).
import { Link } from 'react-router';
import { pagePath } from '../../app/navigation/pagePath';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { negativeClass, positiveClass } from '../../budget/editors/fieldStyles';
import { BudgetReportPdf } from '../../budget/reports/BudgetReportPdf';
import { ScenarioSelector } from '../../scenarios/ScenarioSelector';
import type { TourRecord } from '../../store/entityMap';
import { selectClass } from '../../teams/artists/fields';
import { budgetSummaryRows, COMMISSION_CHOICES, type FinanceFigures, type FinanceInputs } from './financeFigures';

interface BudgetSummaryProps {
  tour: TourRecord;
  inputs: FinanceInputs;
  figures: FinanceFigures;
  scenarioId: string | null;
  notes: string | null;
  onScenarioChange(id: string | null): void;
  canEdit: boolean;
  onCommissionChange(percent: number): void;
}

export function BudgetSummary({ tour, inputs, figures, scenarioId, notes, onScenarioChange, canEdit, onCommissionChange }: BudgetSummaryProps) {
  const rows = budgetSummaryRows(inputs, figures);
  const percent = Number(tour.management_commission_percent ?? 0);
  return (
    <Card>
      <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-3">
        <CardTitle className="text-lg">Budget Summary</CardTitle>
        <div className="flex flex-wrap items-center gap-2">
          <ScenarioSelector tourId={tour.id} currentScenarioId={scenarioId} onScenarioChange={onScenarioChange} canEdit={canEdit} />
          <BudgetReportPdf tour={tour} scenarioId={scenarioId} />
        </div>
      </CardHeader>
      <CardContent>
        {notes && (
          <div className="mb-4 rounded-lg border border-border bg-surface-raised p-3 text-sm">
            <p className="font-medium text-foreground">{scenarioId ? 'Scenario Notes' : 'Budget Notes'}</p>
            <p className="whitespace-pre-wrap text-muted-foreground">{notes}</p>
          </div>
        )}
        <div className="overflow-x-auto">
          <table className="w-full text-sm" data-testid="budget-summary">
            <thead>
              <tr className="border-b border-border text-left text-muted-foreground">
                {['Category', 'Budgeted', 'Actual', 'Variance'].map((heading) => (
                  <th key={heading} className={`px-2 py-2 font-medium ${heading === 'Category' ? '' : 'text-right'}`}>
                    {heading}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.label} className={`border-b border-border last:border-0 ${row.kind === 'row' ? '' : 'font-semibold'}`}>
                  <td className="px-2 py-2 text-foreground">
                    {row.label}
                    {row.kind === 'commission' &&
                      (canEdit ? (
                        <select
                          aria-label="Management commission"
                          className={`${selectClass} ml-2 inline-flex h-8 w-24`}
                          value={String(COMMISSION_CHOICES.includes(percent as never) ? percent : 0)}
                          onChange={(event) => onCommissionChange(Number(event.target.value))}
                        >
                          {COMMISSION_CHOICES.map((choice) => (
                            <option key={choice} value={choice}>
                              {choice}%
                            </option>
                          ))}
                        </select>
                      ) : (
                        <span className="ml-2 text-muted-foreground">{percent}%</span>
                      ))}
                  </td>
                  <td className="px-2 py-2 text-right">{row.budgeted}</td>
                  <td className="px-2 py-2 text-right">{row.actual}</td>
                  <td className={`px-2 py-2 text-right ${row.good ? positiveClass : negativeClass}`}>{row.variance}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <p className="mt-4 text-sm text-muted-foreground">View and edit detailed budget breakdown</p>
        <Link className="text-sm font-medium text-primary hover:underline" to={`${pagePath('TourBudget')}?id=${encodeURIComponent(tour.id)}`}>
          View Budget Details
        </Link>
      </CardContent>
    </Card>
  );
}
