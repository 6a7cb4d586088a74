// The module tiles of a tour's dashboard: which the user may open, where each leads, and whether the
// dashboard may go straight to the only one.
import { pagePath } from '../../app/navigation/pagePath';
import type { ModuleKey } from '../../backend/permissions/modules';

/** A tile's white text meets 4.5:1 against both colours of its gradient, in either theme. */
export interface ModuleTile {
  key: ModuleKey;
  name: string;
  description: string;
  gradient: readonly [string, string];
  page: string;
}

export const MODULE_TILES: readonly ModuleTile[] = [
  { key: 'budgeting', name: 'Budgeting', description: 'Tour budgets, scenarios, and financial tracking', gradient: ['#4338CA', '#4F46E5'], page: 'TourBudget' },
  { key: 'advance', name: 'Advance', description: 'Send advance forms and manage responses', gradient: ['#6D28D9', '#7C3AED'], page: 'Advance' },
  { key: 'riders', name: 'Riders', description: 'Technical riders and stage plots', gradient: ['#9D174D', '#BE185D'], page: 'RiderDetail' },
  { key: 'on_the_road', name: 'On The Road', description: 'Cash flow, receipts, and live expenses', gradient: ['#065F46', '#047857'], page: 'OnTheRoadDashboard' },
  { key: 'merch', name: 'Merch', description: 'Stock, sales uploads, concessions and seller fees', gradient: ['#713F12', '#854D0E'], page: 'MerchDashboard' },
  { key: 'tourvane', name: 'Tourvane', description: 'Production schedules and day sheets', gradient: ['#9A3412', '#C2410C'], page: 'TourvaneTour' },
];

/** The order in which the dashboard asks about the modules. */
export const DASHBOARD_MODULE_KEYS: readonly ModuleKey[] = ['budgeting', 'on_the_road', 'tourvane', 'riders', 'advance', 'merch'];

export function tileAddress(tile: ModuleTile, tour: { id: string; artist_name?: string | null }): string {
  const path = pagePath(tile.page);
  if (tile.key === 'riders') return `${path}?artistName=${encodeURIComponent(tour.artist_name ?? '')}&tourId=${encodeURIComponent(tour.id)}`;
  if (tile.key === 'tourvane') return `${path}?id=${encodeURIComponent(tour.id)}`;
  return `${path}?tourId=${encodeURIComponent(tour.id)}`;
}

/** The tiles whose module answered `allowed` true, in tile order. */
export function allowedTiles(answers: Partial<Record<string, { allowed?: unknown }>>): ModuleTile[] {
  return MODULE_TILES.filter((tile) => answers[tile.key]?.allowed === true);
}

/** Where the dashboard goes by itself: only when the address does not ask to stay and exactly one tile remains. */
export function singleTileTarget(tiles: readonly ModuleTile[], stay: boolean): ModuleTile | null {
  return stay || tiles.length !== 1 ? null : tiles[0];
}

export type Density = 'comfort' | 'compact';
export const DENSITY_KEY = 'tourDashboardDensity';

export function storedDensity(storage: Pick<Storage, 'getItem'> = localStorage): Density {
  try {
    return storage.getItem(DENSITY_KEY) === 'comfort' ? 'comfort' : 'compact';
  } catch {
    return 'compact';
  }
}

export function statusChipClass(status: string | null | undefined): string {
  switch (status) {
    case 'active':
      return 'bg-green-500/15 text-green-600 dark:text-green-400 border-green-500/30';
    case 'planning':
      return 'bg-blue-500/15 text-blue-600 border-blue-500/30';
    case 'offer':
      return 'bg-yellow-500/15 text-yellow-700 border-yellow-500/30';
    default:
      return 'bg-slate-500/15 text-muted-foreground border-slate-500/30';
  }
}
