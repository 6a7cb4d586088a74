// Keeping the local copies fresh behind the reads: background refreshes of a table or one row, and realtime
// changes written locally. A refresh never replaces a local copy with unsent edits, nor one that took another
// server version while the refresh was on its way, nor brings back a record deleted here. Realtime changes
// arrive in the backend's own order: each is the newest news of its row.
import { inBackground } from './background';
import { storeBackend } from './backendPorts';
import { activeAdapter, hasLocalTable } from './offlineDb';
import type { RealtimeChange, Row } from './remote';
import { noteServerVersions, readTicket, writeLocal, writeLocalRows } from './sync/merge';

export function refreshTableInBackground(table: string, where: Record<string, unknown>, limit?: number): void {
  inBackground(async () => {
    const asked = readTicket();
    const { data, error } = await storeBackend().remote.select(table, { equals: where, limit });
    if (error || !data) return;
    await writeLocalRows(table, data, asked);
  });
}

export function refreshRowInBackground(table: string, id: string): void {
  inBackground(async () => {
    const asked = readTicket();
    const { data, error } = await storeBackend().remote.maybeSingle(table, id);
    if (error || !data) return;
    await writeLocal(table, data, asked);
  });
}

/**
 * Writes a realtime change locally, then hands it to the callback. A DELETE removes the row even over a
 * pending edit; an insert or update never replaces a copy with unsent edits (they are still on their way).
 */
export function subscribeToChanges(table: string, callback: (change: RealtimeChange) => void): unknown {
  return storeBackend().remote.subscribe(table, (change) => {
    inBackground(async () => {
      if (hasLocalTable(table)) {
        try {
          const adapter = await activeAdapter();
          if (change.eventType === 'DELETE') {
            if (change.old?.id !== undefined) await adapter.remove(table, change.old.id);
          } else if (change.new && change.new.id !== undefined) {
            await adapter.putServerRows(table, [change.new as Row]);
            noteServerVersions(table, [change.new.id]);
          }
        } catch {
          // A realtime change that cannot be stored is picked up by the next read.
        }
      }
      callback(change);
    });
  });
}
