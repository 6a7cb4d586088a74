// The Nearby panel's calls: the places fetch, a user's added place, and keeping the directory row the panel
// shows in step with the backend (the local store's copy and every cached match answer).
import type { QueryClient } from '@tanstack/react-query';
import { remoteActions } from '../../backend/remoteActions';
import { invokeEdgeFunction } from '../../backend/edgeFunctionInvoker';
import { offlineDb } from '../../store/offlineDb';
import { writeLocal } from '../../store/sync/merge';
import { putIntoCachedMatches, refreshCanonicalMatches } from '../../venues/canonicalQueries';
import { readVenue } from '../../venues/directoryApi';

export interface NewNearbyPlace {
  name: string;
  address: string;
  category: string;
  notes: string;
}

/** Asks the places service for the venue's surroundings; fails with the service's own message. */
export async function fetchNearbyPlaces(venueId: string): Promise<void> {
  const { error } = await invokeEdgeFunction('venue-fetch-nearby', { venue_id: venueId });
  if (error) throw new Error(error.message || 'Edge function failed');
}

export async function addNearbyPlace(venueId: string, place: NewNearbyPlace): Promise<void> {
  const trimmed = { name: place.name.trim(), address: place.address.trim(), category: place.category, notes: place.notes.trim() };
  const { error } = await remoteActions.call('append_venue_nearby_place', { p_venue_id: venueId, p_place: trimmed }, 'Adding the place');
  if (error) throw new Error(error.message);
}

/** Reads the directory row again and puts it where the panel reads it. */
export async function refreshDirectoryRow(queryClient: QueryClient, venueId: string): Promise<void> {
  const fresh = await readVenue(venueId);
  if (!fresh) return;
  try {
    await writeLocal('venues', { ...fresh });
  } catch (error) {
    console.error('[TonightsCity] IndexedDB write-through failed:', error);
  }
  putIntoCachedMatches(queryClient, fresh);
}

/** A directory row the backend does not know: its local copy goes, and the day is matched again. */
export async function forgetPhantomVenue(queryClient: QueryClient, venueId: string, showDateId: string): Promise<void> {
  try {
    await offlineDb.table('venues').delete(venueId);
    console.info('[TonightsCity] phantom canonical row deleted from IndexedDB:', venueId);
  } catch (error) {
    console.error('[TonightsCity] could not delete the phantom canonical row:', error);
  }
  await Promise.all([refreshCanonicalMatches(queryClient), queryClient.invalidateQueries({ queryKey: ['venue', showDateId] })]);
}
