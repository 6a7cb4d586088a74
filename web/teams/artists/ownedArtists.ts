// The artists the user owns: from the backend when online (by address, without case), with those made on this
// device that the backend does not have yet (queued, or refused); else from the device. A failed read of the
// backend is thrown after its log line, so that the page says it failed instead of showing an empty roster.
import type { Artist } from './artistTypes';
import type { ArtistStore } from './artistStore';
import { byName, ownedArtists } from './roster';
import { textKey } from '../../foundation/textKeys';

export async function loadOwnedArtists(
  store: Pick<ArtistStore, 'canReachNetwork' | 'serverArtistsOwnedBy' | 'records' | 'awaitsFirstSend'>,
  email: string | null | undefined,
): Promise<Artist[]> {
  const owner = textKey(email);
  if (!owner) return [];
  if (store.canReachNetwork()) {
    try {
      const found = await store.serverArtistsOwnedBy(owner);
      if (found) {
        const onServer = new Set(found.map((artist) => artist.id));
        const unsent: Artist[] = [];
        for (const artist of ownedArtists(await store.records.Artist.list(), owner)) {
          if (!onServer.has(artist.id) && (await store.awaitsFirstSend('artists', artist.id))) unsent.push(artist);
        }
        return [...found.filter((artist) => artist.is_deleted !== true), ...unsent].sort(byName);
      }
    } catch (error) {
      console.error('[ArtistManagement] Could not fetch owned artists from Supabase:', error);
      throw error;
    }
  }
  return ownedArtists(await store.records.Artist.list(), owner);
}
