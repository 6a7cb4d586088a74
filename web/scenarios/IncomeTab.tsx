// The budget page's "Income" tab: the administrators' check, "Show Income" / "Add Show Income" with the
// income form, and the scenario's income list with what actually arrived.
import { useQueryClient } from '@tanstack/react-query';
import { Plus } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../foundation/ui/button';
import type { IncomeRecord } from '../budget/model/records';
import { LIST_KEYS } from '../budget/page/budgetQueries';
import { appClient } from '../app/wiring/appClient';
import { IncomeDebugPanel } from './IncomeDebugPanel';
import { IncomeForm, type IncomeSubmission } from './IncomeForm';
import { IncomeList } from './IncomeList';
import { saveIncome } from './saveIncome';

interface Props {
  tourId: string;
  scenarioId: string | null;
  incomes: readonly IncomeRecord[];
  canEdit: boolean;
  isAdmin: boolean;
}

export function IncomeTab({ tourId, scenarioId, incomes, canEdit, isAdmin }: Props) {
  const queryClient = useQueryClient();
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<IncomeRecord | null>(null);
  const refresh = () => void queryClient.invalidateQueries({ queryKey: [LIST_KEYS.Income, tourId] });

  const save = async (submission: IncomeSubmission) => {
    await saveIncome(submission);
    refresh();
    setEditing(null);
    setFormOpen(false);
  };

  return (
    <div className="space-y-3" data-testid="income-tab">
      {isAdmin ? <IncomeDebugPanel key={scenarioId ?? 'none'} tourId={tourId} currentScenarioId={scenarioId} incomes={incomes} /> : null}
      <div className="flex items-center justify-between gap-2">
        <h2 className="text-lg font-semibold">Show Income</h2>
        {canEdit && !formOpen && !editing ? (
          <Button type="button" size="sm" onClick={() => setFormOpen(true)}>
            <Plus className="h-4 w-4" /> Add Show Income
          </Button>
        ) : null}
      </div>
      {formOpen || editing ? (
        <IncomeForm
          key={editing?.id ?? 'new'}
          tourId={tourId}
          editingIncome={editing}
          currentScenarioId={scenarioId}
          onAddIncome={save}
          onCancel={() => {
            setEditing(null);
            setFormOpen(false);
          }}
        />
      ) : null}
      <IncomeList
        incomes={incomes}
        onEdit={canEdit ? (income) => setEditing(income) : null}
        onDelete={
          canEdit
            ? (id) =>
                void appClient.entities.Income.delete(id).then(refresh)
            : null
        }
        onActualUpdated={refresh}
      />
    </div>
  );
}
