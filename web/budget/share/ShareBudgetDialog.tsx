// "Share this budget": read-only links to one scenario's budget for people without an account (agents,
// promoters, management), made and revoked by the backend for the budget's editors; a new link's address is
// shown once. The dialog is the share-link dialog with the budget's own choices: the scenario and what to hide
// or add.
import { useEffect, useState } from 'react';
import { openExternal } from '../../app/navigation/openExternal';
import { ShareLinkDialog, type ShareLinkKind } from '../../daysheets/share/ShareLinkDialog';
import { shareCallSettings } from '../../daysheets/share/sharingWiring';
import { selectClass } from '../editors/fieldStyles';
import {
  BUDGET_SHARE_EXTRAS,
  BUDGET_SHARE_HIDDEN,
  callBudgetShareFunction,
  createBudgetShareRequest,
  defaultBudgetShareOptions,
  initialShareScenario,
  scenarioOptionLabel,
  sharedScenarioName,
  type BudgetShareEntry,
  type BudgetShareRequest,
  type BudgetShareOptionKey,
  type BudgetShareOptions,
  type ShareScenario,
} from './budgetShareRequest';

export interface ShareBudgetDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  tourId: string;
  scenarios: readonly ShareScenario[];
  currentScenarioId: string | null;
}

export function ShareBudgetDialog({ open, onOpenChange, tourId, scenarios, currentScenarioId }: ShareBudgetDialogProps) {
  const [scenarioId, setScenarioId] = useState<string | null>(null);
  const [options, setOptions] = useState<BudgetShareOptions>(defaultBudgetShareOptions);
  const kind: ShareLinkKind<BudgetShareEntry, BudgetShareRequest> = {
    call: (request) => callBudgetShareFunction(request, shareCallSettings),
    listRequest: { action: 'list', tour_id: tourId },
    revokeRequest: (shareId) => ({ action: 'revoke', share_id: shareId }),
    sharedThing: 'budget',
    activeTitle: 'Active shares',
    entryTestId: 'active-budget-share',
    entryHeading: (entry) => <span className="font-medium">{sharedScenarioName(entry, scenarios)}</span>,
    openLink: (address) => void openExternal(address),
  };

  useEffect(() => {
    if (!open) return;
    setScenarioId(initialShareScenario(scenarios, currentScenarioId));
    setOptions(defaultBudgetShareOptions());
    // The budget's choices start afresh each time the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, tourId]);

  const toggle = (key: BudgetShareOptionKey) => setOptions((current) => ({ ...current, [key]: !current[key] }));
  const tick = (key: BudgetShareOptionKey, label: string, help?: string) => (
    <label key={key} className="flex items-start gap-2 text-sm text-foreground">
      <input type="checkbox" className="mt-1" checked={options[key]} onChange={() => toggle(key)} />
      <span>
        {label}
        {help ? <span className="block text-xs text-muted-foreground">{help}</span> : null}
      </span>
    </label>
  );

  return (
    <ShareLinkDialog
      open={open}
      onOpenChange={onOpenChange}
      kind={kind}
      title="Share this budget"
      description="A read-only link for agents, promoters and management. No account needed."
      testId="share-budget-dialog"
      restartOn={[tourId]}
      expirySelectClass={selectClass}
      leadingFields={
        <label className="block space-y-1 text-sm font-medium text-foreground">
          Scenario
          <select aria-label="Scenario" className={selectClass} value={scenarioId ?? ''} onChange={(e) => setScenarioId(e.target.value || null)}>
            <option value="" disabled>
              Pick a scenario
            </option>
            {scenarios.map((scenario) => (
              <option key={scenario.id} value={scenario.id}>
                {scenarioOptionLabel(scenario)}
              </option>
            ))}
          </select>
        </label>
      }
      optionFields={
        <>
          <fieldset className="space-y-2">
            <legend className="text-sm font-medium text-foreground">Hide from recipient</legend>
            {BUDGET_SHARE_HIDDEN.map((option) => tick(option.key, option.label))}
          </fieldset>

          <fieldset className="space-y-2">
            <legend className="text-sm font-medium text-foreground">Include extra data (opt-in)</legend>
            {BUDGET_SHARE_EXTRAS.map((option) => tick(option.key, option.label, option.help))}
          </fieldset>
        </>
      }
      ready={!!scenarioId}
      generateLabel="Generate share link"
      createRequest={(common) => createBudgetShareRequest({ tourId, scenarioId, options, ...common })}
    />
  );
}
