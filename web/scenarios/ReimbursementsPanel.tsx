// The Summary's "Reimbursements due to band": what a funding source or the promoter owes the band for
// parts it paid upfront, with editors marking each part paid or due again.
import { useQueryClient } from '@tanstack/react-query';
import { Card, CardContent, CardHeader, CardTitle } from '../foundation/ui/card';
import { Button } from '../foundation/ui/button';
import { toast } from '../app/toast/toastStore';
import { pounds } from '../budget/model/display';
import type { FundingSourceRecord } from '../budget/model/records';
import type { ScenarioLines } from '../budget/model/totals';
import { LIST_KEYS } from '../budget/page/budgetQueries';
import { appClient } from '../app/wiring/appClient';
import { reimbursementTotals, reimbursementsOf, withReimbursementFlipped, type Reimbursement } from './reimbursements';

interface Props {
  tourId: string;
  lines: ScenarioLines;
  fundingSources: readonly FundingSourceRecord[];
  canEdit: boolean;
}

export function ReimbursementsPanel({ tourId, lines, fundingSources, canEdit }: Props) {
  const queryClient = useQueryClient();
  const entries = reimbursementsOf(lines, fundingSources);
  if (entries.length === 0) return null;
  const totals = reimbursementTotals(entries);

  const flip = async (entry: Reimbursement) => {
    const all = [...lines.salaries, ...lines.accommodations, ...lines.busExpenses, ...lines.budgetItems] as { id: string; payer_allocations?: unknown }[];
    const line = all.find((l) => l.id === entry.lineId);
    try {
      const api = appClient.entities[entry.entity] as unknown as { update(id: string, data: Record<string, unknown>): Promise<unknown> };
      await api.update(entry.lineId, { payer_allocations: withReimbursementFlipped(line?.payer_allocations, entry.partIndex) });
      await queryClient.invalidateQueries({ queryKey: [LIST_KEYS[entry.entity], tourId] });
      toast({ title: entry.paid ? 'Marked as due' : 'Marked as paid' });
    } catch (error) {
      toast({ title: 'Could not update status', description: error instanceof Error ? error.message : String(error), variant: 'destructive' });
    }
  };

  return (
    <Card data-testid="reimbursements">
      <CardHeader>
        <CardTitle>Reimbursements due to band</CardTitle>
        <p className="text-sm text-muted-foreground">
          Cost lines the band paid upfront that a funding source or promoter has agreed to cover. Mark as paid in a follow-up (coming soon).
        </p>
      </CardHeader>
      <CardContent className="space-y-2 text-sm">
        {entries.map((entry) => (
          <div key={`${entry.lineId}-${entry.partIndex}`} className="flex flex-wrap items-center justify-between gap-2 border-b border-border pb-2">
            <div className="min-w-0">
              <div className="font-medium">{entry.description}</div>
              <div className="text-xs text-muted-foreground">
                {entry.payer}
                {entry.sourceName ? ` · ${entry.sourceName}` : ''}
              </div>
            </div>
            <div className="flex items-center gap-2">
              <span className="tabular-nums">{pounds(entry.amount)}</span>
              {canEdit ? (
                <Button type="button" size="sm" variant="outline" onClick={() => void flip(entry)}>
                  {entry.paid ? 'Paid · undo' : 'Mark paid'}
                </Button>
              ) : (
                <span className="text-xs text-muted-foreground">{entry.paid ? 'Paid' : 'Due'}</span>
              )}
            </div>
          </div>
        ))}
        <div className="flex justify-between font-medium">
          <span>Total due</span>
          <span className="tabular-nums">{pounds(totals.due)}</span>
        </div>
        {totals.paid.isPositive() ? (
          <div className="flex justify-between text-muted-foreground">
            <span>Total paid</span>
            <span className="tabular-nums">{pounds(totals.paid)}</span>
          </div>
        ) : null}
      </CardContent>
    </Card>
  );
}
