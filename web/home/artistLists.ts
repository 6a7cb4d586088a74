// Which artists the home page shows: merging, ordering and the rule for replacing what is on screen.
import type { HomeArtist } from './homeTypes';
import { sameEmail } from '../foundation/textKeys';

export function byName(a: HomeArtist, b: HomeArtist): number {
  return String(a.name ?? '').localeCompare(String(b.name ?? ''));
}

/** Merged by id (the first of each id wins), sorted by name. */
export function mergeArtists(...lists: HomeArtist[][]): HomeArtist[] {
  const merged = new Map<string, HomeArtist>();
  for (const list of lists) for (const artist of list) if (artist?.id && !merged.has(artist.id)) merged.set(artist.id, artist);
  return [...merged.values()].sort(byName);
}

/** The cached step: artists owned by the user's e-mail or named by one of the user's memberships. */
export function cachedArtistsFor(email: string | null | undefined, artists: HomeArtist[], memberships: Array<{ artist_id?: unknown }>): HomeArtist[] {
  const named = new Set(memberships.map((row) => row.artist_id));
  return artists.filter((artist) => sameEmail(artist.owner_email, email) || named.has(artist.id)).sort(byName);
}

/** A non-empty server answer always replaces the list; an empty one only when nothing cached was shown. */
export function shouldReplaceShown(serverArtists: HomeArtist[], cachedShown: boolean): boolean {
  return serverArtists.length > 0 || !cachedShown;
}

/** The artist is the user's own, so the tile offers no leave button. */
export function ownsArtist(artist: HomeArtist, email: string | null | undefined): boolean {
  return sameEmail(artist.owner_email, email);
}

export function idsOf(rows: Array<{ artist_id?: unknown }>): string[] {
  return [...new Set(rows.map((row) => row.artist_id).filter((id): id is string => typeof id === 'string' && id !== ''))];
}
