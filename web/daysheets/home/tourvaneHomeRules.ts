// Which tours the day-sheet module's home lists for a user, which artists they choose from, and whether a
// tour is current or previous.
import { heldArtistKeys } from '../../backend/permissions/heldModules';
import { grantAllowsModule } from '../../backend/permissions/legacyGrants';

const MODULE = 'tourvane';
const DAY_MS = 86_400_000;

export interface HomeTour {
  id: string;
  name?: string | null;
  artist_name?: string | null;
  status?: string | null;
  deleted_at?: string | null;
  start_date?: string | null;
  end_date?: string | null;
  assigned_users?: readonly string[] | null;
}

export interface HomeViewer {
  email: string;
  /** Super administrators and developers. */
  unrestricted: boolean;
  /** Profile role "admin". */
  admin: boolean;
}

export interface HomeInputs {
  tours: readonly HomeTour[];
  artists: ReadonlyArray<{ name?: string | null; owner_email?: string | null }>;
  grants: ReadonlyArray<{ artist_name?: string | null; user_email?: string | null; allowed_modules?: unknown }>;
  links: ReadonlyArray<{ tour_id?: unknown; module_name?: unknown }>;
}

const key = (text: unknown): string => (typeof text === 'string' ? text.trim().toLowerCase() : '');

/** Super administrators, developers and administrators use the module; anyone else needs a grant for it. */
export function mayUseModule(viewer: HomeViewer, grants: HomeInputs['grants']): boolean {
  if (viewer.unrestricted || viewer.admin) return true;
  return grants.some((grant) => key(grant.user_email) === key(viewer.email) && grantAllowsModule(grant as never, MODULE));
}

export function toursInPlay(inputs: HomeInputs, viewer: HomeViewer): HomeTour[] {
  return inputs.tours.filter((tour) => {
    if (tour.status === 'deleted' || tour.status === 'archived' || tour.deleted_at) return false;
    if (tour.status !== 'offer' || viewer.unrestricted) return true;
    const artist = inputs.artists.find((candidate) => key(candidate.name) === key(tour.artist_name));
    return !!artist && key(artist.owner_email) === key(viewer.email) && key(viewer.email) !== '';
  });
}

export function moduleTours(inputs: HomeInputs, viewer: HomeViewer): HomeTour[] {
  const inPlay = toursInPlay(inputs, viewer);
  if (viewer.unrestricted) return inPlay;
  const linked = new Set(inputs.links.filter((link) => link.module_name === MODULE).map((link) => String(link.tour_id)));
  // The tours of an artist whose module the user holds as owner or member need no link.
  const held = heldArtistKeys(inputs.grants as never, MODULE);
  return inPlay.filter((tour) => linked.has(tour.id) || held.has(key(tour.artist_name)));
}

const byStart = (a: HomeTour, b: HomeTour) => ((a.start_date ?? '') < (b.start_date ?? '') ? -1 : (a.start_date ?? '') > (b.start_date ?? '') ? 1 : 0);

/** The tours listed for the chosen artist (all for the unrestricted and admins when none is chosen). */
export function listedTours(inputs: HomeInputs, viewer: HomeViewer, artist: string | null): HomeTour[] {
  const tours = moduleTours(inputs, viewer);
  if (viewer.unrestricted || viewer.admin) return tours.filter((tour) => artist === null || tour.artist_name === artist).sort(byStart);
  if (artist === null) return [];
  const email = key(viewer.email);
  const granted = inputs.grants.some((grant) => key(grant.artist_name) === key(artist) && grantAllowsModule(grant as never, MODULE));
  return tours
    .filter((tour) => key(tour.artist_name) === key(artist))
    .filter((tour) => granted || (tour.assigned_users ?? []).some((entry) => key(entry) === email))
    .sort(byStart);
}

export function artistChoices(inputs: HomeInputs, viewer: HomeViewer): string[] {
  const tours = moduleTours(inputs, viewer);
  if (viewer.unrestricted || viewer.admin) {
    return [...new Set(tours.map((tour) => tour.artist_name ?? '').filter(Boolean))].sort();
  }
  const names = inputs.grants.filter((grant) => grantAllowsModule(grant as never, MODULE)).map((grant) => grant.artist_name ?? '');
  return [...new Set(names.filter((name) => name && tours.some((tour) => key(tour.artist_name) === key(name))))];
}

function localMidnight(day: string | null | undefined): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(day ?? '');
  return match ? new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])).getTime() : null;
}

/** Previous: now is later than the end date (else the start date) at the local start of that day plus 7 days. */
export function isPreviousModuleTour(tour: Pick<HomeTour, 'start_date' | 'end_date'>, now: Date = new Date()): boolean {
  const moment = localMidnight(tour.end_date || tour.start_date);
  return moment !== null && now.getTime() > moment + 7 * DAY_MS;
}

export function statusPillClass(status: string | null | undefined): string {
  if (status === 'active') return 'bg-green-100 text-green-800';
  if (status === 'planning') return 'bg-blue-100 text-blue-800';
  if (status === 'offer') return 'bg-yellow-100 text-yellow-800';
  return 'bg-gray-100 text-gray-800';
}
