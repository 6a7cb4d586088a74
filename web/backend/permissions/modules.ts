// The six module keys, in the order pages list them.
export const ALL_MODULES = ['budgeting', 'on_the_road', 'tourvane', 'riders', 'advance', 'merch'] as const;

export type ModuleKey = (typeof ALL_MODULES)[number];

export function isModuleKey(value: unknown): value is ModuleKey {
  return typeof value === 'string' && (ALL_MODULES as readonly string[]).includes(value);
}
