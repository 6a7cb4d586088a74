// Read-only share links of a scenario's budget: the options a link takes, the requests the dialog sends to the
// backend's `share-budget-token` and the texts of its list of active links.
import { EXPIRY_CHOICES, postShareFunction, sharePasswordToSend, type ExpiryChoice, type ShareCallSettings } from '../../daysheets/share/shareRequest';

export { EXPIRY_CHOICES, type ExpiryChoice };

export const BUDGET_SHARE_HIDDEN = [
  { key: 'hide_actuals', label: 'Actuals (allocated expenses & variance)' },
  { key: 'hide_notes', label: 'Notes' },
  { key: 'hide_adjustments', label: 'Adjustments in actuals' },
] as const;

export const BUDGET_SHARE_EXTRAS = [
  { key: 'include_expenses', label: 'Live expenses from On The Road', help: "List of receipts as they're logged. For sharing with management while on tour." },
  { key: 'include_cash_tracker', label: 'Cash tracker', help: 'Starting cash, cash income, cash expenses, and cash on hand. Sensitive — only share with trusted recipients.' },
] as const;

export type BudgetShareOptionKey = (typeof BUDGET_SHARE_HIDDEN)[number]['key'] | (typeof BUDGET_SHARE_EXTRAS)[number]['key'];
export type BudgetShareOptions = Record<BudgetShareOptionKey, boolean>;

/** Everything shown, nothing extra: all five unticked. */
export const defaultBudgetShareOptions = (): BudgetShareOptions => ({
  hide_actuals: false,
  hide_notes: false,
  hide_adjustments: false,
  include_expenses: false,
  include_cash_tracker: false,
});

export type BudgetShareRequest =
  | { action: 'list'; tour_id: string }
  | {
      action: 'create';
      tour_id: string;
      scenario_id: string | null;
      share_options: BudgetShareOptions;
      password: string | null;
      is_locked: boolean;
      expires_in: ExpiryChoice;
    }
  | { action: 'revoke'; share_id: string };

export interface BudgetShareEntry {
  id: string;
  scenario_id?: string | null;
  is_locked: boolean;
  has_password: boolean;
  expires_at: string | null;
  view_count: number;
  last_viewed_at: string | null;
}

export interface BudgetShareForm {
  tourId: string;
  scenarioId: string | null;
  options: BudgetShareOptions;
  password: string;
  locked: boolean;
  expiresIn: ExpiryChoice;
}

/** The "create" request: the password trimmed and at most 64 characters; blank goes as null. */
export function createBudgetShareRequest(form: BudgetShareForm): BudgetShareRequest {
  return {
    action: 'create',
    tour_id: form.tourId,
    scenario_id: form.scenarioId,
    share_options: { ...form.options },
    password: sharePasswordToSend(form.password),
    is_locked: form.locked,
    expires_in: form.expiresIn,
  };
}

export interface ShareScenario {
  id: string;
  name?: string | null;
  is_default?: boolean | null;
}

/** The scenario the form starts on: the current one, else the default, else the first; null with none. */
export function initialShareScenario(scenarios: readonly ShareScenario[], currentScenarioId: string | null): string | null {
  if (currentScenarioId && scenarios.some((s) => s.id === currentScenarioId)) return currentScenarioId;
  return (scenarios.find((s) => s.is_default) ?? scenarios[0])?.id ?? null;
}

/** The name an active link's scenario goes by; "Default scenario" when it names none that is known. */
export function sharedScenarioName(entry: Pick<BudgetShareEntry, 'scenario_id'>, scenarios: readonly ShareScenario[]): string {
  return scenarios.find((s) => s.id === entry.scenario_id)?.name || 'Default scenario';
}

export const scenarioOptionLabel = (scenario: ShareScenario) => (scenario.name || 'Untitled') + (scenario.is_default ? ' (default)' : '');

export function callBudgetShareFunction<T = unknown>(request: BudgetShareRequest, settings: ShareCallSettings): Promise<T> {
  return postShareFunction<T>('share-budget-token', request, settings);
}
