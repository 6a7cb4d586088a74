// The budget page's header: back link, title, the guaranteed and actual P/L with the expected-income editor,
// and the routing toggle.
import { useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, Pencil, Route } from 'lucide-react';
import { useState } from 'react';
import { Link } from 'react-router';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import type { Decimal } from '../money';
import { profitText } from '../model/display';
import { negativeClass, positiveClass } from '../editors/fieldStyles';

interface Props {
  tour: TourRecord;
  backUrl: string;
  guaranteed: Decimal;
  actual: Decimal;
  canEdit: boolean;
  routingOpen: boolean;
  onToggleRouting(): void;
}

function Figure({ label, value, testId }: { label: string; value: Decimal; testId: string }) {
  return (
    <span className="text-sm">
      {label}{' '}
      <strong className={value.isNegative() ? negativeClass : positiveClass} data-testid={testId}>
        {profitText(value)}
      </strong>
    </span>
  );
}

export function BudgetHeader({ tour, backUrl, guaranteed, actual, canEdit, routingOpen, onToggleRouting }: Props) {
  const [editing, setEditing] = useState(false);
  return (
    <header className="space-y-2">
      <Button asChild variant="ghost" size="sm">
        <Link to={backUrl}>
          <ArrowLeft className="h-4 w-4" /> Back
        </Link>
      </Button>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-2xl font-bold break-words">{tour.name} - Budget</h1>
        <div className="flex flex-wrap items-center gap-4">
          <span className="inline-flex items-center gap-1">
            <Figure label="Guaranteed P/L:" value={guaranteed} testId="header-guaranteed" />
            {canEdit ? (
              <Button type="button" size="icon" variant="ghost" title="Expected income" aria-label="Expected income" onClick={() => setEditing(!editing)}>
                <Pencil className="h-3.5 w-3.5" />
              </Button>
            ) : null}
          </span>
          <Figure label="Actual P/L:" value={actual} testId="header-actual" />
          <Button type="button" size="sm" variant={routingOpen ? 'primary' : 'outline'} onClick={onToggleRouting}>
            <Route className="h-4 w-4" /> Routing
          </Button>
        </div>
      </div>
      {editing ? <ExpectedIncomeEditor tour={tour} onClose={() => setEditing(false)} /> : null}
    </header>
  );
}

function ExpectedIncomeEditor({ tour, onClose }: { tour: TourRecord; onClose(): void }) {
  const queryClient = useQueryClient();
  const [gross, setGross] = useState(tour.expected_income_gbp === null || tour.expected_income_gbp === undefined ? '' : String(tour.expected_income_gbp));
  const write = async (changes: Partial<TourRecord>) => {
    await appClient.entities.Tour.update(tour.id, changes);
    await queryClient.invalidateQueries({ queryKey: ['tour', tour.id] });
  };
  const rate = (field: 'expected_tax_rate' | 'expected_commission_rate') => (value: string) => void write({ [field]: value === '' ? null : Number(value) });
  return (
    <div className="grid gap-3 rounded-lg border border-border bg-surface-raised p-3 sm:grid-cols-4">
      <div className="space-y-1">
        <Label htmlFor="expected-gross">Gross Income (£)</Label>
        <Input id="expected-gross" type="number" value={gross} onChange={(e) => setGross(e.target.value)} />
      </div>
      <div className="space-y-1">
        <Label htmlFor="expected-tax">Tax Rate (%)</Label>
        <Input id="expected-tax" type="number" step="0.1" defaultValue={tour.expected_tax_rate ?? ''} onChange={(e) => rate('expected_tax_rate')(e.target.value)} />
      </div>
      <div className="space-y-1">
        <Label htmlFor="expected-commission">Commission (%)</Label>
        <Input id="expected-commission" type="number" step="0.1" defaultValue={tour.expected_commission_rate ?? ''} onChange={(e) => rate('expected_commission_rate')(e.target.value)} />
      </div>
      <div className="flex items-end gap-2">
        <Button
          type="button"
          onClick={() => {
            const value = Number(gross);
            if (gross.trim() !== '' && Number.isFinite(value) && value >= 0) void write({ expected_income_gbp: value }).then(onClose);
          }}
        >
          Save
        </Button>
        <Button type="button" variant="outline" onClick={onClose}>
          Cancel
        </Button>
      </div>
    </div>
  );
}
