// The local store as the start-up and the snapshot need it.
import type { QueryClient } from '@tanstack/react-query';
import { appClient } from './appClient';
import { hasLocalTable, initializeSQLiteIfNeeded, offlineDb } from '../../store/offlineDb';
import { configureSyncEngine } from '../../store/sync/engine';
import { hearOtherTabs } from '../../store/sync/tabChannel';
import { createBootstrapBackup, localStoragePreferences } from '../bootstrap/bootstrapBackup';
import { isDesktop } from '../../foundation/platform';
import { toast } from '../../foundation/ui/toaster';

export { initializeSQLiteIfNeeded };

type Row = Record<string, unknown>;

export const bootstrapBackup = createBootstrapBackup(
  {
    hasTable: hasLocalTable,
    toArray: (name) => offlineDb.table(name).toArray() as Promise<Row[]>,
    count: (name) => offlineDb.table(name).count(),
    bulkPut: (name, rows) => offlineDb.table(name).bulkPut(rows as never),
  },
  localStoragePreferences,
  isDesktop,
);

// The synchronisation engine takes the snapshot when the first full synchronisation of a device completes.
configureSyncEngine({ backupBootstrap: bootstrapBackup.backupBootstrap });
// What a drain tells the user (offline edits of records deleted elsewhere, say) shows as a warning toast.
configureSyncEngine({ notifyUser: (message) => void toast.warning(message) });

/** The artist of a tour, for the Back rewrite (through the entity interface). */
export async function tourArtistId(tourId: string): Promise<string | undefined> {
  const [tour] = (await appClient.entities.Tour.filter({ id: tourId })) as Row[];
  const artistId = tour?.artist_id;
  return typeof artistId === 'string' && artistId ? artistId : undefined;
}

/**
 * Another tab over this browser store had records confirmed by the backend or deleted: the open pages read
 * them again, so that each tab shows the other's confirmed writes (they are in the store both read).
 */
export function refreshOnOtherTabsWrites(queryClient: QueryClient): () => void {
  return hearOtherTabs((notice) => {
    if (notice.kind !== 'queue') void queryClient.invalidateQueries();
  });
}
