// Module links: a tour is listed in a module's tour list for users who are not privileged exactly
// when a TourModuleLink with the tour's id and the module's key exists.
import type { Row } from './types';

export function tourHasModuleLink(tourId: string, moduleKey: string, links: readonly Row[]): boolean {
  return links.some((link) => link.tour_id === tourId && link.module_name === moduleKey);
}

/** The tours a module lists: all of them for a privileged user, else those linked to the module. */
export function toursListedInModule<T extends { id: string }>(tours: readonly T[], moduleKey: string, links: readonly Row[], privileged: boolean): T[] {
  if (privileged) return [...tours];
  const linked = new Set(links.filter((link) => link.module_name === moduleKey).map((link) => String(link.tour_id)));
  return tours.filter((tour) => linked.has(tour.id));
}
