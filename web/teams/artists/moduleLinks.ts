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

/** What link writes go through: the entity interface's TourModuleLink, or a stand-in with its shape. */
export interface ModuleLinkStore {
  filter(where: { tour_id: string }): Promise<ReadonlyArray<{ module_name?: unknown }>>;
  create(record: { tour_id: string; module_name: string; enabled_at: string; enabled_by: string | null }): Promise<unknown>;
}

/** Writes a link for each of `modules` that the tour is not linked to yet; answers the modules it linked. */
export async function linkTourToModules(links: ModuleLinkStore, tourId: string, modules: readonly string[], enabledBy: string | null): Promise<string[]> {
  const linked = new Set((await links.filter({ tour_id: tourId })).map((link) => link.module_name));
  const added: string[] = [];
  for (const module of modules) {
    if (linked.has(module)) continue;
    await links.create({ tour_id: tourId, module_name: module, enabled_at: new Date().toISOString(), enabled_by: enabledBy });
    linked.add(module);
    added.push(module);
  }
  return added;
}

/**
 * A new tour, whichever page created it, is listed in every module (the modules dialog narrows that later);
 * who sees it there is each module's own access test. A failed link is logged: the tour stays created.
 */
export async function linkNewTour(links: ModuleLinkStore, tourId: string, enabledBy: string | null): Promise<void> {
  try {
    await linkTourToModules(
      links,
      tourId,
      LINKABLE_MODULES.map((module) => module.key),
      enabledBy,
    );
  } catch (error) {
    console.error('[CreateTour] Module links failed:', error instanceof Error ? error.message : String(error));
  }
}
