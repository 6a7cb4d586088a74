// The budget's categories: the built-in ones (each under one of the page's three cost tabs, each listing one
// kind of line), the section titles, the keys by which other records name a line, and custom categories.

export type ParentTab = 'salaries' | 'accommodation' | 'other';

/** How allocations, manual actuals, adjustments and notes name a line (always together with its id). */
export type LineType = 'salary' | 'accommodation' | 'bus_expense' | 'budget_line_item';

export interface BudgetCategory {
  key: string;
  label: string;
  parentTab: ParentTab;
  /** The kind of line the category lists; generic categories list budget items of their key. */
  lineType: LineType;
}

export const BUDGET_CATEGORIES: readonly BudgetCategory[] = [
  { key: 'salaries', label: 'Salaries', parentTab: 'salaries', lineType: 'salary' },
  { key: 'per_diems', label: 'Per Diems', parentTab: 'salaries', lineType: 'budget_line_item' },
  { key: 'accommodation', label: 'Accommodation', parentTab: 'accommodation', lineType: 'accommodation' },
  { key: 'airfares_ground_transport', label: 'Airfares & Ground Transport', parentTab: 'accommodation', lineType: 'budget_line_item' },
  { key: 'bus_expenses', label: 'Bus and Trucking Expenses', parentTab: 'accommodation', lineType: 'bus_expense' },
  { key: 'production_expenses', label: 'Production Expenses', parentTab: 'other', lineType: 'budget_line_item' },
  { key: 'production_rehearsal_expenses', label: 'Production Rehearsal Expenses', parentTab: 'other', lineType: 'budget_line_item' },
  { key: 'misc_expenses', label: 'Misc Expenses', parentTab: 'other', lineType: 'budget_line_item' },
];

export const BUDGET_PARENT_TABS: readonly { key: ParentTab; label: string }[] = [
  { key: 'salaries', label: 'Salaries' },
  { key: 'accommodation', label: 'Accommodation & Transport' },
  { key: 'other', label: 'Other Expenses' },
];

/** Section headings on the page; the category list itself keeps "Airfares & Ground Transport". */
export const BUDGET_SECTION_TITLES: Readonly<Record<string, string>> = {
  per_diems: 'Per Diems',
  airfares_ground_transport: 'Airfares & Ground Transportation',
  bus_expenses: 'Bus and Trucking Expenses',
  misc_expenses: 'Misc Expenses',
  production_expenses: 'Production Expenses',
  production_rehearsal_expenses: 'Production Rehearsal Expenses',
};

/** Built-in keys whose lines are not budget items. */
export const TYPED_CATEGORY_KEYS: ReadonlySet<string> = new Set(['salaries', 'accommodation', 'bus_expenses']);

export function isParentTab(value: unknown): value is ParentTab {
  return value === 'salaries' || value === 'accommodation' || value === 'other';
}

/** "  Merch  Stand! " → "merch_stand": trimmed, lower case, blanks to "_", anything else but a–z, 0–9, "_" dropped. */
export function customCategoryKey(label: string): string {
  return label
    .trim()
    .toLowerCase()
    .replace(/\s+/g, '_')
    .replace(/[^a-z0-9_]/g, '');
}

export const DUPLICATE_CATEGORY_MESSAGE = 'A category with this name already exists';

/** Why a new custom category cannot be added, or null when it can. */
export function customCategoryProblem(label: string, existingCustomKeys: readonly (string | null | undefined)[]): string | null {
  const key = customCategoryKey(label);
  if (!key) return 'Please enter a category name';
  if (BUDGET_CATEGORIES.some((c) => c.key === key) || existingCustomKeys.includes(key)) return DUPLICATE_CATEGORY_MESSAGE;
  return null;
}
