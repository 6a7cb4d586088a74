// A budget template's shape and choices: categories of items, each with a cost type and the days it applies to.
import { BUDGET_CATEGORIES, type ParentTab } from '../model/categories';

export const TEMPLATE_COST_TYPES = [
  { value: 'per_day', label: 'Per Day' },
  { value: 'per_show', label: 'Per Show' },
  { value: 'per_person', label: 'Per Person' },
  { value: 'per_person_per_day', label: 'Per Person/Day' },
  { value: 'per_room_per_night', label: 'Per Room/Night' },
  { value: 'per_transfer', label: 'Per Transfer' },
  { value: 'fixed', label: 'Fixed' },
  { value: 'percentage', label: 'Percentage' },
  { value: 'variable', label: 'Variable' },
] as const;

export const TEMPLATE_APPLIES_TO = [
  { value: 'both', label: 'Both (Show & Travel)' },
  { value: 'show_only', label: 'Show Days Only' },
  { value: 'travel_only', label: 'Travel Days Only' },
  { value: 'rehearsal_only', label: 'Rehearsal Only' },
  { value: 'tour', label: 'Entire Tour (Fixed)' },
] as const;

export const TEMPLATE_CURRENCIES = [
  { value: 'GBP', label: 'GBP (£)' },
  { value: 'USD', label: 'USD ($)' },
  { value: 'EUR', label: 'EUR (€)' },
] as const;

export interface TemplateItem {
  description: string;
  unit_cost: number;
  cost_type: string;
  applies_to: string;
}

export interface TemplateCategory {
  key: string;
  label: string;
  parent_tab: ParentTab | string;
  items: TemplateItem[];
}

export interface TemplateData {
  categories: TemplateCategory[];
}

/** A new template's categories: the eight built-in ones in order, without items. */
export function builtInTemplateCategories(): TemplateCategory[] {
  return BUDGET_CATEGORIES.map((c) => ({ key: c.key, label: c.label, parent_tab: c.parentTab, items: [] }));
}

export function newTemplateItem(): TemplateItem {
  return { description: '', unit_cost: 0, cost_type: 'per_day', applies_to: 'both' };
}

export function templateItemCount(data: unknown): number {
  const categories = (data as Partial<TemplateData> | null)?.categories;
  return Array.isArray(categories) ? categories.reduce((n, c) => n + (Array.isArray(c?.items) ? c.items.length : 0), 0) : 0;
}

/** A choice's value with "_" shown as blanks ("per_room_per_night" → "per room per night"). */
export const spaced = (value: string) => value.replace(/_/g, ' ');

/** The dialog's order: pre-built templates first, then by name. */
export function sortedTemplates<T extends { is_system_template?: boolean | null; name?: string | null }>(templates: readonly T[]): T[] {
  return [...templates].sort((a, b) => Number(Boolean(b.is_system_template)) - Number(Boolean(a.is_system_template)) || (a.name ?? '').localeCompare(b.name ?? ''));
}
