// Where a module page's back button leads: the tour's dashboard, unless the user may open exactly one
// module of the tour, in which case the dashboard would only lead back into that module, so the
// artist's tour list is the useful place.
import { pagePath } from './pagePath';

export const MODULE_KEYS = ['budgeting', 'on_the_road', 'tourvane', 'riders', 'advance', 'merch'] as const;

export interface BackTour {
  id?: string | null;
  artist_name?: string | null;
}

export function countAllowedModules(answers: Record<string, { allowed?: unknown } | undefined>): number {
  return Object.values(answers).filter((answer) => answer?.allowed === true).length;
}

/** The back address for a module page of `tour`, given how many modules are allowed (undefined: not known yet). */
export function moduleBackUrl(tour: BackTour | null | undefined, allowedCount: number | undefined): string | undefined {
  if (!tour?.id) return undefined;
  if (allowedCount === 1 && tour.artist_name) return pagePath('ArtistTours') + '?artist=' + encodeURIComponent(tour.artist_name);
  return pagePath('TourDashboard') + '?id=' + tour.id + '&stay=true';
}
