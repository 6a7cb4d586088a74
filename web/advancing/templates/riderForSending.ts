// The rider that goes with an advance e-mail when the card's "Tour rider" tick is set: the artist's packs
// of this tour first, then the artist's default packs; the first one's stored PDF, else one made now.
import { useQuery } from '@tanstack/react-query';
import { appClient } from '../../app/wiring/appClient';
import type { ArtistRecord, RiderPackRecord } from '../../store/entityMap';
import { riderPdfForEmail } from './riderPdfForEmail';

export function packsForSending(packs: RiderPackRecord[], tourId: string): RiderPackRecord[] {
  return [...packs.filter((p) => p.tour_id === tourId), ...packs.filter((p) => !p.tour_id && p.is_artist_default)];
}

export function useRiderPacksForSending(tourId: string, artistName: string) {
  return useQuery({
    queryKey: ['riderPacks', artistName, tourId],
    queryFn: async () => (await appClient.entities.RiderPack.filter({ artist_name: artistName })) as unknown as RiderPackRecord[],
    enabled: Boolean(artistName),
    select: (packs) => packsForSending(packs, tourId),
  });
}

/** The rider's address for the e-mail; null when it cannot be made (the e-mail then goes without it). */
export async function riderUrlForSending(packs: RiderPackRecord[], artistId: string | null | undefined, artistName: string): Promise<string | null> {
  const pack = packs[0];
  if (!pack) return null;
  if (typeof pack.pdf_url === 'string' && pack.pdf_url) return pack.pdf_url;
  try {
    const artist = artistId ? ((await appClient.entities.Artist.get(artistId)) as unknown as ArtistRecord | null) : null;
    return await riderPdfForEmail(pack, artist, artistName);
  } catch (error) {
    console.error('[advance] the rider PDF could not be made:', error);
    return null;
  }
}
