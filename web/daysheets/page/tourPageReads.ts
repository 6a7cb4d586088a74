// The two reads that decide whether the day-sheet page is shown at all: the tour, and the user's permission on
// it. Both are asked again by background refreshes (a finished synchronisation, a pull-down), and those run while
// the local store is being rewritten. A refresh must not take the page away from under the user on a passing
// answer, so an answer that would (the tour gone, the access gone) while the page shows is asked of the backend
// before it is believed; a genuine deletion or loss of access still ends the page. A first read is taken as it
// comes.
import type { DaySheetServices, DaySheetUser, RecordStore } from '../daySheetServices';
import { resolveTourPermission, type PermissionSources } from './tourPermission';

type Row = Record<string, unknown>;

/** The backend's answer (merged with local edits not sent yet); offline, the local store's. */
const FRESH = { fresh: true } as const;

/** The tour; `shown` is the copy the page shows now, if any. */
export async function readTour(tours: RecordStore, tourId: string, shown: Row | null | undefined): Promise<Row | null> {
  const row = await tours.get(tourId);
  if (row || !shown) return row;
  console.info('[TourvaneTour] The tour read found nothing; asking the backend before closing the page');
  const [confirmed] = await tours.filter({ id: tourId }, FRESH, 1);
  return confirmed ?? null;
}

function permissionSources(services: DaySheetServices, fresh: boolean): PermissionSources {
  const { records } = services;
  const list = (store: RecordStore) => () => (fresh ? store.list(FRESH) : store.list());
  return {
    grants: list(records.ArtistUserPermission),
    artists: list(records.Artist),
    memberships: list(records.ArtistMember),
    moduleGrants: list(records.UserModuleAccess),
    online: services.canReachNetwork(),
  };
}

/** The user's permission on `tour`; `shown` is the permission the page shows now, if any. */
export async function readPermission(services: DaySheetServices, tour: Row, user: DaySheetUser, shown: string | null | undefined): Promise<string | null> {
  const permission = await resolveTourPermission(tour, user, permissionSources(services, false));
  if (permission !== null || !shown) return permission;
  console.info('[TourvaneTour] The permission read found no access; asking the backend before closing the page');
  return resolveTourPermission(tour, user, permissionSources(services, true));
}
