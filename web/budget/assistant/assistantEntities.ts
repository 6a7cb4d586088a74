// The record types the assistant may propose changes to, the words a model uses for them, and the fields it
// may write: only the entity's own declared fields, never the ones that tie a record to its tour or author.
import { ENTITY_DECLARATIONS } from '../../store/entityMap';

export const ASSISTANT_ENTITIES = ['SalaryLineItem', 'AccommodationLineItem', 'BudgetLineItem', 'BusExpenseLineItem', 'Income'] as const;
export type AssistantEntity = (typeof ASSISTANT_ENTITIES)[number];

const ENTITY_WORDS: Readonly<Record<string, AssistantEntity>> = {
  salary: 'SalaryLineItem',
  salaries: 'SalaryLineItem',
  salarylineitem: 'SalaryLineItem',
  accommodation: 'AccommodationLineItem',
  accommodations: 'AccommodationLineItem',
  hotel: 'AccommodationLineItem',
  accommodationlineitem: 'AccommodationLineItem',
  budget_line_item: 'BudgetLineItem',
  budgetlineitem: 'BudgetLineItem',
  budget_item: 'BudgetLineItem',
  bus_expense: 'BusExpenseLineItem',
  busexpense: 'BusExpenseLineItem',
  busexpenselineitem: 'BusExpenseLineItem',
  bus: 'BusExpenseLineItem',
  transport: 'BusExpenseLineItem',
  income: 'Income',
};

/** The entity an action's word names: an exact name as it is, else the normalised word looked up; null when unknown. */
export function resolveAssistantEntity(word: unknown): AssistantEntity | null {
  if (typeof word !== 'string') return null;
  if ((ASSISTANT_ENTITIES as readonly string[]).includes(word)) return word as AssistantEntity;
  const key = word.toLowerCase().replace(/[^a-z_]/g, '');
  return ENTITY_WORDS[key] ?? null;
}

export const ENTITY_KIND_LABELS: Readonly<Record<AssistantEntity, string>> = {
  SalaryLineItem: 'Salary',
  AccommodationLineItem: 'Accommodation',
  BudgetLineItem: 'Budget item',
  BusExpenseLineItem: 'Bus / transport',
  Income: 'Income',
};

/** Fields that place a record or name its author: set by the page, never taken from a model's answer. */
export const PROTECTED_FIELDS: ReadonlySet<string> = new Set(['id', 'tour_id', 'scenario_id', 'created_by', 'budget_id', 'created_at', 'updated_at']);

/** The data a model proposed, reduced to the entity's own writable fields (unknown and protected ones dropped). */
export function writableData(entity: AssistantEntity, data: Record<string, unknown>): Record<string, unknown> {
  const fields = ENTITY_DECLARATIONS[entity].fields as Readonly<Record<string, string>>;
  const kept: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(data)) {
    if (PROTECTED_FIELDS.has(key) || !(key in fields)) continue;
    kept[key] = value;
  }
  return kept;
}
