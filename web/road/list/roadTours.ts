// Which tours the road list shows a user, and the artist cards it draws from them.
import { textKey } from '../../foundation/textKeys';
import { isInBin, type TourLike } from '../../tours/rules/tourStatus';

export interface RoadViewer {
  email: string | null;
  /** Profile role "admin". */
  admin: boolean;
  /** Artist names of the user's grants. */
  grantArtistNames: readonly string[];
  /** Artist names of the user's grants of level "editor". */
  editorArtistNames?: readonly string[];
  /** Artist names whose road module the user holds as owner or member: their tours need no module link. */
  heldArtistNames?: readonly string[];
}

export interface RoadInputs<T extends TourLike> {
  tours: readonly T[];
  artists: ReadonlyArray<{ name?: string | null; owner_email?: string | null }>;
  /** Tour ids linked to the road module. */
  roadTourIds: ReadonlySet<string>;
}

const ownsArtistOf = (tour: TourLike, artists: RoadInputs<TourLike>['artists'], email: string | null) => {
  const who = textKey(email);
  const artist = artists.find((candidate) => candidate.name === tour.artist_name);
  return who !== '' && Boolean(artist) && textKey(artist?.owner_email) === who;
};

export function roadTours<T extends TourLike>(inputs: RoadInputs<T>, viewer: RoadViewer): T[] {
  const grants = new Set(viewer.grantArtistNames.map(textKey));
  const held = new Set((viewer.heldArtistNames ?? []).map(textKey));
  const email = textKey(viewer.email);
  return inputs.tours.filter((tour) => {
    if (isInBin(tour) || tour.status === 'archived') return false;
    // Offers stay with the artist's owner alone; here no role is an exception.
    if (tour.status === 'offer' && !ownsArtistOf(tour, inputs.artists, viewer.email)) return false;
    if (viewer.admin || held.has(textKey(tour.artist_name))) return true;
    if (!inputs.roadTourIds.has(tour.id)) return false;
    return grants.has(textKey(tour.artist_name)) || (Array.isArray(tour.assigned_users) && email !== '' && tour.assigned_users.some((entry) => textKey(entry) === email));
  });
}

export interface ArtistCard {
  name: string;
  count: number;
  /** "2 tours", "1 tour". */
  countText: string;
  /** The first three tour names. */
  firstTours: string[];
  /** "+2 more", or null. */
  more: string | null;
}

/** One card per artist: every named artist (by name) for an admin, else the artists of the user's grants. */
export function artistCards(tours: readonly TourLike[], artistNames: readonly string[], viewer: RoadViewer): ArtistCard[] {
  const grants = new Set(viewer.grantArtistNames.map(textKey));
  const names = viewer.admin ? [...artistNames].filter(Boolean).sort((a, b) => a.localeCompare(b)) : artistNames.filter((name) => grants.has(textKey(name)));
  return [...new Set(names)].map((name) => {
    const own = tours.filter((tour) => tour.artist_name === name);
    return {
      name,
      count: own.length,
      countText: `${own.length}${own.length === 1 ? ' tour' : ' tours'}`,
      firstTours: own.slice(0, 3).map((tour) => tour.name || 'Untitled Tour'),
      more: own.length > 3 ? `+${own.length - 3} more` : null,
    };
  });
}

/** Who sees a tour card's delete control: profile role "admin", or an "editor" grant for the tour's artist. */
export function mayDeleteRoadTour(viewer: RoadViewer, tour: Pick<TourLike, 'artist_name'>): boolean {
  if (viewer.admin) return true;
  const artist = textKey(tour.artist_name);
  return artist !== '' && (viewer.editorArtistNames ?? []).some((name) => textKey(name) === artist);
}
