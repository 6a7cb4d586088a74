// The directory module wired to the app: the entity interface for the match and for new records (offline first),
// the directory's own reads and actions, and the query client for refreshes. Day-sheet sections call these.
import { useQuery, type QueryClient } from '@tanstack/react-query';
import { remoteActions } from '../backend/remoteActions';
import { getSignedStorageUrl } from '../documents/storedFiles';
import { lookupVenue, saveVenueToCache } from '../backend/edgeFunctionInvoker';
import { appClient } from '../app/wiring/appClient';
import { BackendError } from '../store/remote';
import { CANONICAL_VENUE_FRESH_MS, canonicalVenueQueryKey, putIntoCachedMatches, refreshCanonicalMatches } from './canonicalQueries';
import { appendVenueSpec, readVenue, uploadVenueSpec } from './directoryApi';
import { matchCanonicalVenue, type DirectoryReader } from './matchVenue';
import { seedCanonicalVenue, seedCanonicalVenueFromLookup } from './seedVenue';
import { shareVenueSpec, type SharedDocumentEntry, type SpecAttachment } from './shareVenueSpec';
import { isShowDay, type CanonicalVenue, type ShowDateKey } from './venueRecord';
import { toast } from '../foundation/ui/toaster';

export { lookupVenue, saveVenueToCache };

const storeReader: DirectoryReader = {
  byPlaceId: async (placeId) => (await appClient.entities.CanonicalVenue.filter({ google_place_id: placeId })) as CanonicalVenue[],
  all: async () => (await appClient.entities.CanonicalVenue.list()) as CanonicalVenue[],
};

export const findCanonicalVenue = (showDate: ShowDateKey) => matchCanonicalVenue(showDate, storeReader);

/** The matched directory record of a show date; `showDaysOnly` for the venue details and the Nearby panel. */
export function useCanonicalVenue(showDate: ShowDateKey | null | undefined, { showDaysOnly = false } = {}) {
  const enabled = Boolean(showDate?.name && showDate?.city) && (!showDaysOnly || (showDate ? isShowDay(showDate) : false));
  return useQuery({
    queryKey: canonicalVenueQueryKey(showDate ?? {}),
    queryFn: () => findCanonicalVenue(showDate ?? {}),
    enabled,
    staleTime: CANONICAL_VENUE_FRESH_MS,
    networkMode: 'offlineFirst',
  });
}

async function currentUserId(): Promise<string | null> {
  return (await remoteActions.session())?.user.id ?? null;
}

export async function seedFromDaySheet(queryClient: QueryClient, showDate: ShowDateKey, values: Record<string, unknown>): Promise<void> {
  const userId = await currentUserId();
  await seedCanonicalVenue(showDate, values, {
    userId: () => userId,
    findMatch: findCanonicalVenue,
    create: (record) => appClient.entities.CanonicalVenue.create({ id: crypto.randomUUID(), ...record }),
    refreshMatches: () => refreshCanonicalMatches(queryClient),
  });
}

export function seedFromLookup(queryClient: QueryClient, showDate: ShowDateKey): Promise<void> {
  return seedCanonicalVenueFromLookup(showDate, {
    lookupVenue,
    // The entity interface keeps the new row on the device at once (the match reads it there) and sends it, or
    // queues it while the backend cannot be reached; a refusal comes back with the backend's code.
    insert: async (record) => {
      try {
        await appClient.entities.CanonicalVenue.create(record);
        return { error: null };
      } catch (error) {
        return { error: { code: error instanceof BackendError ? error.code : undefined, message: error instanceof Error ? error.message : String(error) } };
      }
    },
    newId: () => crypto.randomUUID(),
    refreshMatches: () => refreshCanonicalMatches(queryClient),
  });
}

export function shareSpecWithDirectory(queryClient: QueryClient, attachment: SpecAttachment, venue: CanonicalVenue): Promise<string> {
  return shareVenueSpec(attachment, venue, {
    signedUrl: (reference) => getSignedStorageUrl(reference),
    fetch: (url) => fetch(url),
    upload: uploadVenueSpec,
    append: appendVenueSpec,
    readVenue,
    putIntoMatches: (fresh) => putIntoCachedMatches(queryClient, fresh),
    refreshMatches: () => refreshCanonicalMatches(queryClient),
  });
}

/** Opens one shared document in a new window; a failure is logged and alerted. */
export async function openSharedDocument(entry: SharedDocumentEntry): Promise<void> {
  try {
    window.open(entry.signed ? await getSignedStorageUrl(entry.url) : entry.url, '_blank', 'noopener,noreferrer');
  } catch (error) {
    console.error('[canonical-doc] Failed to open:', error);
    toast.error('Could not open venue spec: ' + (error instanceof Error ? error.message : String(error)));
  }
}
