// "Share this budget": read-only links to one scenario's budget for people without an account (agents,
// promoters, management), made and revoked by the backend for the budget's editors; a new link's address is
// shown once.
import { Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { openExternal } from '../../app/navigation/openExternal';
import { Button } from '../../app/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '../../app/ui/dialog';
import { ShareErrorBox, SharePasswordField, ShareStateBadges, ShownOnceLink, sharePasswordTooShort } from '../../daysheets/share/ShareLinkParts';
import { shareUseLines } from '../../daysheets/share/shareRequest';
import { shareCallSettings } from '../../daysheets/share/sharingWiring';
import { useShareLinks } from '../../daysheets/share/useShareLinks';
import { selectClass } from '../editors/fieldStyles';
import {
  BUDGET_SHARE_EXTRAS,
  BUDGET_SHARE_HIDDEN,
  EXPIRY_CHOICES,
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
  type ExpiryChoice,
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
  const [expiresIn, setExpiresIn] = useState<ExpiryChoice>('30d');
  const [password, setPassword] = useState('');
  const [options, setOptions] = useState<BudgetShareOptions>(defaultBudgetShareOptions);
  const [locked, setLocked] = useState(false);
  const { url, setUrl, working, error, setError, shares, restart, generate, revoke } = useShareLinks<BudgetShareEntry, BudgetShareRequest>({
    call: (request) => callBudgetShareFunction(request, shareCallSettings),
    listRequest: { action: 'list', tour_id: tourId },
    revokeRequest: (shareId) => ({ action: 'revoke', share_id: shareId }),
  });

  useEffect(() => {
    if (!open) return;
    setScenarioId(initialShareScenario(scenarios, currentScenarioId));
    setExpiresIn('30d');
    setPassword('');
    setOptions(defaultBudgetShareOptions());
    setLocked(false);
    restart();
    // The form starts afresh and the list is read again each time the dialog opens.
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
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) {
          setUrl(null);
          setPassword('');
        }
        onOpenChange(next);
      }}
    >
      <DialogContent className="max-h-[90vh] max-w-xl overflow-y-auto" data-testid="share-budget-dialog">
        <DialogHeader>
          <DialogTitle>Share this budget</DialogTitle>
          <DialogDescription>A read-only link for agents, promoters and management. No account needed.</DialogDescription>
        </DialogHeader>

        <ShareErrorBox error={error} onDismiss={() => setError(null)} />

        {url ? (
          <ShownOnceLink url={url} onOpen={(address) => void openExternal(address)} onAnother={() => setUrl(null)} onError={setError} />
        ) : (
          <div className="space-y-4">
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

            <label className="block space-y-1 text-sm font-medium text-foreground">
              Expires
              <select aria-label="Expires" className={selectClass} value={expiresIn} onChange={(e) => setExpiresIn(e.target.value as ExpiryChoice)}>
                {EXPIRY_CHOICES.map((choice) => (
                  <option key={choice.value} value={choice.value}>
                    {choice.label}
                  </option>
                ))}
              </select>
            </label>

            <SharePasswordField value={password} onChange={setPassword} />

            <fieldset className="space-y-2">
              <legend className="text-sm font-medium text-foreground">Hide from recipient</legend>
              {BUDGET_SHARE_HIDDEN.map((option) => tick(option.key, option.label))}
            </fieldset>

            <fieldset className="space-y-2">
              <legend className="text-sm font-medium text-foreground">Include extra data (opt-in)</legend>
              {BUDGET_SHARE_EXTRAS.map((option) => tick(option.key, option.label, option.help))}
            </fieldset>

            <label className="flex items-start gap-2 text-sm text-foreground">
              <input type="checkbox" className="mt-1" checked={locked} onChange={() => setLocked((value) => !value)} />
              <span>
                Lock to today's version
                <span className="block text-xs text-muted-foreground">Recipients see the budget exactly as it is now. Future changes won't appear in the link.</span>
              </span>
            </label>

            <Button disabled={!scenarioId || working || sharePasswordTooShort(password)} onClick={() => void generate(createBudgetShareRequest({ tourId, scenarioId, options, password, locked, expiresIn }))}>
              {working ? ' Generating...' : 'Generate share link'}
            </Button>
          </div>
        )}

        <div className="space-y-2 border-t border-border pt-3">
          <p className="text-sm font-medium text-foreground">Active shares</p>
          {shares.length === 0 ? (
            <p className="text-sm text-muted-foreground">No active shares yet.</p>
          ) : (
            <ul className="space-y-2">
              {shares.map((entry) => {
                const lines = shareUseLines(entry);
                return (
                  <li key={entry.id} data-testid="active-budget-share" className="flex items-start justify-between gap-2 rounded-lg border border-border p-2 text-sm text-foreground">
                    <div className="space-y-0.5">
                      <div className="flex flex-wrap items-center gap-2">
                        <span className="font-medium">{sharedScenarioName(entry, scenarios)}</span>
                        <ShareStateBadges locked={entry.is_locked} password={entry.has_password} />
                      </div>
                      <p className="text-xs text-muted-foreground">{lines.expiry}</p>
                      <p className="text-xs text-muted-foreground">{lines.lastViewed}</p>
                    </div>
                    <Button size="sm" variant="ghost" title="Revoke this share" aria-label="Revoke this share" onClick={() => void revoke(entry)}>
                      <Trash2 className="h-4 w-4" />
                    </Button>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
