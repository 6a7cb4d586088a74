// Which modules list a tour: the links the module dialog reads, and what a save creates and deletes.
import type { ModuleLink } from './artistTypes';

/** The modules a tour can be listed in, in the order the dialog shows them. */
export const LINKABLE_MODULES = [
  { key: 'budgeting', label: 'Budgeting' },
  { key: 'on_the_road', label: 'On The Road' },
  { key: 'tourvane', label: 'Tourvane' },
  { key: 'merch', label: 'Merch' },
] as const;

export function enabledModules(links: readonly Pick<ModuleLink, 'module_name'>[]): string[] {
  return [...new Set(links.map((link) => link.module_name).filter((name): name is string => typeof name === 'string'))];
}

/** The selection a dialog starts with: the enabled modules plus the one it was opened from. */
export function initialSelection(enabled: readonly string[], currentModule: string): string[] {
  return enabled.includes(currentModule) ? [...enabled] : [...enabled, currentModule];
}

/** Ticking toggles a module; the current module stays ticked. */
export function toggleModule(selected: readonly string[], module: string, currentModule: string): string[] {
  if (module === currentModule) return [...selected];
  return selected.includes(module) ? selected.filter((key) => key !== module) : [...selected, module];
}

export interface ModuleLinkPlan {
  create: string[];
  /** Links to delete (every link of a module that is dropped). */
  remove: ModuleLink[];
}

/**
 * A save: a link for every selected module that was not enabled when the dialog opened; the links of
 * every module enabled then and unticked since, never those of the current module.
 */
export function planModuleLinks(
  enabledAtOpen: readonly string[],
  selected: readonly string[],
  currentModule: string,
  linksNow: readonly ModuleLink[],
): ModuleLinkPlan {
  const create = selected.filter((module) => !enabledAtOpen.includes(module));
  const dropped = enabledAtOpen.filter((module) => !selected.includes(module) && module !== currentModule);
  const remove = linksNow.filter((link) => typeof link.module_name === 'string' && dropped.includes(link.module_name));
  return { create, remove };
}
