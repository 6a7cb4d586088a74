// Which tours the budgeting tour list shows to a user, and how it groups them by artist.

import { compareToursForList } from './tourDates';
import { isInBin, type TourLike } from './tourStatus';
import { textKey } from '../../foundation/textKeys';

export interface ToursPageViewer {
  email: string | null;
  id: string | null;
  privileged: boolean;
  /** Profile role "admin". */
  admin: boolean;
  /** Artist names of the user's grants. */
  grantArtistNames: readonly string[];
  /** Tour ids the user is a member of. */
  memberTourIds: ReadonlySet<string>;
  /** Artist names whose budgeting module the user holds as owner or member: their tours need no module link. */
  heldArtistNames?: readonly string[];
}

export interface ToursPageInputs {
  tours: readonly TourLike[];
  artists: ReadonlyArray<{ name?: string | null; owner_email?: string | null }>;
  /** Tour ids linked to the budgeting module. */
  budgetingTourIds: ReadonlySet<string>;
}

function ownsArtistOf(tour: TourLike, artists: ToursPageInputs['artists'], email: string | null): boolean {
  const who = textKey(email);
  if (!who) return false;
  const artist = artists.find((candidate) => candidate.name === tour.artist_name);
  return Boolean(artist) && textKey(artist?.owner_email) === who;
}

export function toursForToursPage(inputs: ToursPageInputs, viewer: ToursPageViewer): TourLike[] {
  const grantKeys = new Set(viewer.grantArtistNames.map(textKey));
  const heldKeys = new Set((viewer.heldArtistNames ?? []).map(textKey));
  const email = textKey(viewer.email);
  return inputs.tours.filter((tour) => {
    if (isInBin(tour) || tour.status === 'archived') return false;
    if (tour.status === 'offer' && !viewer.privileged && !ownsArtistOf(tour, inputs.artists, viewer.email)) return false;
    if (viewer.privileged) return true;
    if (heldKeys.has(textKey(tour.artist_name))) return true;
    if (!inputs.budgetingTourIds.has(tour.id)) return false;
    if (viewer.admin) return true;
    return (
      viewer.memberTourIds.has(tour.id) ||
      grantKeys.has(textKey(tour.artist_name)) ||
      (Array.isArray(tour.assigned_users) && email !== '' && tour.assigned_users.some((entry) => textKey(entry) === email))
    );
  });
}

export interface ArtistGroup {
  artistName: string;
  tours: TourLike[];
}

/** Groups by artist name ("Unknown Artist" when empty), sorted by code unit; each group in tour order. */
export function groupToursByArtist(tours: readonly TourLike[]): ArtistGroup[] {
  const groups = new Map<string, TourLike[]>();
  for (const tour of tours) {
    const name = tour.artist_name || 'Unknown Artist';
    groups.set(name, [...(groups.get(name) ?? []), tour]);
  }
  return [...groups.keys()]
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))
    .map((artistName) => ({ artistName, tours: [...(groups.get(artistName) ?? [])].sort(compareToursForList) }));
}
