// The artists the user owns: from the backend when online (by address, without case), else from the device.
import type { Artist } from './artistTypes';
import type { ArtistStore } from './artistStore';
import { byName, ownedArtists } from './roster';
import { textKey } from '../../app/textKeys';

export async function loadOwnedArtists(store: Pick<ArtistStore, 'canReachNetwork' | 'serverArtistsOwnedBy' | 'records'>, email: string | null | undefined): Promise<Artist[]> {
  const owner = textKey(email);
  if (!owner) return [];
  if (store.canReachNetwork()) {
    try {
      const found = await store.serverArtistsOwnedBy(owner);
      if (found) return found.filter((artist) => artist.is_deleted !== true).sort(byName);
    } catch (error) {
      console.error('[ArtistManagement] Could not fetch owned artists from Supabase:', error);
      return [];
    }
  }
  return ownedArtists(await store.records.Artist.list(), owner);
}
