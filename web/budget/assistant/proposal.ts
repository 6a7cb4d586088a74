// The assistant's proposal as the review shows it: which actions start ticked, the confidence band, each
// action's kind, title, detail and amount, the edits a reviewer may make, and the header's counts.
import { Decimal, formatAmount, parseDecimal, sumDecimals, toStoredAmount } from '../money';
import { ENTITY_KIND_LABELS, resolveAssistantEntity } from './assistantEntities';

export interface AssistantAction {
  type?: string;
  entity?: string;
  id?: string;
  data?: Record<string, unknown>;
  confidence?: number | null;
  is_alternative?: boolean;
  source_snippet?: string;
}

export interface AssistantProposal {
  actions: AssistantAction[];
  summary?: string;
}

export const CONFIDENCE_HIGH = 85;
export const CONFIDENCE_MEDIUM = 70;

export const REVIEW_CATEGORIES = [
  { key: 'per_diems', label: 'Per Diems' },
  { key: 'airfares_ground_transport', label: 'Airfares & Ground Transport' },
  { key: 'misc_expenses', label: 'Misc Expenses' },
  { key: 'production_expenses', label: 'Production Expenses' },
  { key: 'production_rehearsal_expenses', label: 'Production Rehearsal' },
] as const;

const hasConfidence = (action: AssistantAction) => typeof action.confidence === 'number' && Number.isFinite(action.confidence);

/** Alternatives start unticked; any other action is ticked unless it carries a confidence below 70. */
export function initiallyTicked(action: AssistantAction): boolean {
  if (action.is_alternative) return false;
  return !hasConfidence(action) || (action.confidence as number) >= CONFIDENCE_MEDIUM;
}

export function initialTicks(actions: readonly AssistantAction[]): Set<number> {
  return new Set(actions.flatMap((action, index) => (initiallyTicked(action) ? [index] : [])));
}

export type ConfidenceBand = 'high' | 'medium' | 'low';
export function confidenceBand(confidence: number): ConfidenceBand {
  if (confidence >= CONFIDENCE_HIGH) return 'high';
  if (confidence >= CONFIDENCE_MEDIUM) return 'medium';
  return 'low';
}

/** A figure from a model's answer: numbers and numeric text; anything else is no figure. */
export function decimalOf(value: unknown): Decimal | null {
  return typeof value === 'number' || typeof value === 'string' ? parseDecimal(value) : null;
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : typeof value === 'number' ? String(value) : '');
const joined = (parts: unknown[], separator: string) => parts.map(text).filter(Boolean).join(separator);
export const categoryLabel = (key: unknown) => REVIEW_CATEGORIES.find((c) => c.key === key)?.label ?? text(key);

export function actionKind(action: AssistantAction): string {
  const entity = resolveAssistantEntity(action.entity);
  return entity ? ENTITY_KIND_LABELS[entity] : text(action.entity) || 'Unknown';
}

export function actionTitle(action: AssistantAction): string {
  const d = action.data ?? {};
  switch (resolveAssistantEntity(action.entity)) {
    case 'AccommodationLineItem':
      return joined([d.hotel_name, d.location, d.date], ' — ') || 'Accommodation';
    case 'SalaryLineItem':
      return joined([d.crew_name, d.role], ' — ') || 'Crew member';
    case 'BudgetLineItem':
      return text(d.description) || categoryLabel(d.category) || 'Budget item';
    case 'BusExpenseLineItem':
      return joined([d.description, d.date], ' — ') || 'Bus expense';
    case 'Income':
      return joined([d.description, d.date], ' — ') || 'Income';
    default:
      return text(d.description) || 'Unknown item';
  }
}

const money = (value: unknown) => formatAmount(decimalOf(value) ?? 0);

export function actionDetail(action: AssistantAction): string {
  const d = action.data ?? {};
  switch (resolveAssistantEntity(action.entity)) {
    case 'AccommodationLineItem':
      return d.number_of_rooms != null ? `${text(d.number_of_rooms)} rooms × £${money(d.rate_per_room)}` : '';
    case 'SalaryLineItem': {
      const parts = [];
      if (d.number_of_show_days != null) parts.push(`${text(d.number_of_show_days)} show days × £${money(d.show_day_rate)}`);
      if (d.number_of_travel_days != null) parts.push(`${text(d.number_of_travel_days)} travel × £${money(d.travel_day_rate)}`);
      return parts.join(' + ');
    }
    case 'BudgetLineItem':
      return joined([categoryLabel(d.category), d.quantity != null ? `${text(d.quantity)} × £${money(d.unit_cost)}` : ''], ' • ');
    default:
      return '';
  }
}

/** The action's amount: an income's net (else its amount), any other line's total cost. */
export function actionAmount(action: AssistantAction): Decimal {
  const d = action.data ?? {};
  const isIncome = resolveAssistantEntity(action.entity) === 'Income';
  const value = isIncome ? (decimalOf(d.net_income_gbp) ?? decimalOf(d.amount)) : decimalOf(d.total_cost);
  return value ?? Decimal.ZERO;
}

export type ActionEdit = { category?: string; quantity?: string; number_of_rooms?: string };

/**
 * The action after a reviewer's edit: a budget item's category or quantity, an accommodation's rooms. The
 * total becomes quantity × unit cost (rooms × rate), rounded to the cent, when both are above 0.
 */
export function editAction(action: AssistantAction, edit: ActionEdit): AssistantAction {
  const data = { ...(action.data ?? {}) };
  if (edit.category !== undefined) data.category = edit.category;
  const recount = (countKey: string, rateKey: string, value: string) => {
    const count = parseDecimal(value);
    data[countKey] = count === null ? value : count.toNumber();
    const rate = decimalOf(data[rateKey]);
    if (count && rate && count.isPositive() && rate.isPositive()) data.total_cost = toStoredAmount(count.mul(rate));
  };
  if (edit.quantity !== undefined) recount('quantity', 'unit_cost', edit.quantity);
  if (edit.number_of_rooms !== undefined) recount('number_of_rooms', 'rate_per_room', edit.number_of_rooms);
  return { ...action, data };
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function reviewHeading(proposal: AssistantProposal): string {
  return proposal.summary?.trim() || `Found ${plural(proposal.actions.length, 'item')}.`;
}

export const selectedCount = (ticked: ReadonlySet<number>, total: number) => `${ticked.size} of ${total} selected`;

export function tickedSum(actions: readonly AssistantAction[], ticked: ReadonlySet<number>): Decimal {
  return sumDecimals(actions.filter((_, index) => ticked.has(index)).map(actionAmount));
}

export function combineLine(actions: readonly AssistantAction[], ticked: ReadonlySet<number>): string {
  return `${plural(ticked.size, 'item')} · total £${formatAmount(tickedSum(actions, ticked))} → will be added as 1 line`;
}

export function applyButtonText(ticked: number, combining: boolean): string {
  return combining ? 'Add 1 grouped line' : `Add ${plural(ticked, 'item')}`;
}
