// Administrators' income check: the scenario's income summed here beside the server's sums of the same
// entries, which must agree exactly.
import { useState } from 'react';
import { Button } from '../foundation/ui/button';
import { formatCurrency, sumDecimals, toDecimal } from '../budget/money';
import type { IncomeRecord } from '../budget/model/records';
import { appClient } from '../app/wiring/appClient';
import { toast } from '../foundation/ui/toaster';

interface BackendTotals {
  totalGrossIncome: number;
  totalNetIncome: number;
  totalActualReceived: number;
  debug: unknown;
}

const pounds = (value: Parameters<typeof formatCurrency>[0]) => formatCurrency(value, 'GBP');
const sumOf = (incomes: readonly IncomeRecord[], field: 'amount_gbp' | 'net_income_gbp' | 'actual_received_gbp') =>
  sumDecimals(incomes.map((income) => toDecimal(income[field])));

export function IncomeDebugPanel({ tourId, currentScenarioId, incomes }: { tourId: string; currentScenarioId: string | null; incomes: readonly IncomeRecord[] }) {
  const [open, setOpen] = useState(false);
  const [backend, setBackend] = useState<BackendTotals | null>(null);
  const [loading, setLoading] = useState(false);
  const localNet = sumOf(incomes, 'net_income_gbp');

  const load = async () => {
    setLoading(true);
    try {
      const { data, error } = await appClient.functions.invoke('calculateTourIncome', { tourId, scenarioId: currentScenarioId ?? null });
      if (error) throw error;
      setBackend(data as BackendTotals);
    } catch (error) {
      toast.error('Failed to fetch debug data: ' + (error instanceof Error ? error.message : String(error)));
    } finally {
      setLoading(false);
    }
  };
  const toggle = () => {
    if (!open && !backend && !loading) void load();
    setOpen(!open);
  };
  const copy = async () => {
    await navigator.clipboard.writeText(JSON.stringify(backend, null, 2));
    toast.success('Debug data copied to clipboard');
  };

  return (
    <div className="rounded-lg border border-amber-500/40 bg-surface p-3 text-sm" data-testid="income-debug">
      <button type="button" className="w-full text-left" onClick={toggle}>
        <p className="font-semibold">Income Calculation Debug (Admin Only)</p>
        <p className="text-xs text-muted-foreground">2 Jan 2026 canonical logic - Uses net_income_gbp for budgeting</p>
      </button>
      {open ? (
        <div className="mt-3 space-y-2">
          <p>Tour ID: {tourId}</p>
          <p>Scenario ID: {currentScenarioId ?? 'null (Default)'}</p>
          <p>Income Records: {incomes.length}</p>
          <p className="font-medium">Local Calculations (Component)</p>
          <p>Total Gross (amount_gbp): {pounds(sumOf(incomes, 'amount_gbp'))}</p>
          <p>Total Net (net_income_gbp): {pounds(localNet)}</p>
          <p>Total Actual (actual_received_gbp): {pounds(sumOf(incomes, 'actual_received_gbp'))}</p>
          <p className="text-xs text-muted-foreground">{'✓ ' + 'Budgeted Income:' + ' Uses net_income_gbp (post-tax, post-commission)'}</p>
          {loading ? <p className="text-muted-foreground">Fetching backend calculation...</p> : null}
          {backend ? (
            <>
              <p className="font-medium">Backend Validation</p>
              <p>Backend Total Gross: {pounds(toDecimal(backend.totalGrossIncome))}</p>
              <p>Backend Total Net: {pounds(toDecimal(backend.totalNetIncome))}</p>
              <p>Backend Total Actual: {pounds(toDecimal(backend.totalActualReceived))}</p>
              <pre className="overflow-x-auto rounded border border-border bg-surface-raised p-2 text-xs">{JSON.stringify(backend.debug, null, 2)}</pre>
              <Button type="button" size="sm" variant="outline" onClick={() => void copy()}>
                Copy
              </Button>
              <p className="font-medium">✓ Verification:</p>
              <p>
                • Frontend and backend calculations match:{' '}
                <span data-testid="income-match">{localNet.equals(toDecimal(backend.totalNetIncome)) ? '✓ YES' : '✗ NO - MISMATCH!'}</span>
              </p>
              <p>• Using 2 Jan 2026 logic (net_income_gbp)</p>
              <p>• Formula: Gross - Tax - Commission + Buyout = Net</p>
            </>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
