// After a full synchronisation, a look at what the local store now holds: the counts go to the log and to
// local storage ("last_sync_verification"), and a user who has artists or tours on the server but none
// locally is logged as a critical fault (usually a store that failed to write).
import { errorText } from '../adapters/contract';
import { activeAdapter, ensureDbReady } from '../offlineDb';
import { storageSet } from '../webStorage';

export const LAST_SYNC_VERIFICATION_KEY = 'last_sync_verification';

export interface SyncVerification {
  timestamp: string;
  artists: number;
  tours: number;
  tourDates: number;
  scheduleItems: number;
}

const names = (rows: Array<Record<string, unknown>>) => rows.map((row) => String(row.name ?? row.id)).join(', ');

/** Never throws: a failure here is logged only. */
export async function verifyLocalData(expected: { artistIds: string[]; tourIds: string[] }): Promise<SyncVerification | null> {
  try {
    await ensureDbReady();
    const adapter = await activeAdapter();
    const [artists, tours, tourDates, scheduleItems] = await Promise.all([
      adapter.toArray('artists'),
      adapter.toArray('tours'),
      adapter.count('tour_dates'),
      adapter.count('tourvane_schedule_items'),
    ]);
    const verification: SyncVerification = {
      timestamp: new Date().toISOString(),
      artists: artists.length,
      tours: tours.length,
      tourDates,
      scheduleItems,
    };
    console.info(
      `[SyncEngine] Verification: ${verification.artists} artists, ${verification.tours} tours, ` +
        `${verification.tourDates} tour dates, ${verification.scheduleItems} schedule items`,
    );
    console.info('[SyncEngine] Artists: ' + names(artists));
    console.info('[SyncEngine] Tours: ' + names(tours));
    if (expected.artistIds.length > 0 && verification.artists === 0) {
      console.error(`[SyncEngine] CRITICAL: the user has ${expected.artistIds.length} artists but none are stored locally`);
    }
    if (expected.tourIds.length > 0 && verification.tours === 0) {
      console.error(`[SyncEngine] CRITICAL: the user has ${expected.tourIds.length} tours but none are stored locally`);
    }
    storageSet(LAST_SYNC_VERIFICATION_KEY, JSON.stringify(verification));
    return verification;
  } catch (error) {
    console.error('[SyncEngine] Sync verification failed:', errorText(error));
    return null;
  }
}
