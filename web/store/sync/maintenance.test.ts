import { describe, expect, it } from 'vitest';
import { CONFLICTS } from '../schema';
import { activeAdapter } from '../offlineDb';
import {
  clearOrphanedItems,
  clearSyncQueue,
  deleteFailedItems,
  getFailedItems,
  retryFailedItems,
  runStartupCleanup,
} from './maintenance';
import { processQueue } from './processQueue';
import { getSyncStatus } from './syncStatus';
import { harnessForEachTest } from './testing/engineHarness';

const { harness: h, logs } = harnessForEachTest();


describe('start-up clean-up', () => {
  it('keeps only the latest of repeated writes of one record and operation', async () => {
    for (const name of ['One', 'Two', 'Three']) {
      await h.queue({ tableName: 'tours', recordId: 't1', operation: 'update', data: { id: 't1', name } });
    }
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'delete', data: null });
    await h.queue({ tableName: 'tours', recordId: 't2', operation: 'update', data: { id: 't2' } });
    // Equal timestamps: the one later in the queue wins.
    const same = '2026-01-01T00:00:00.000Z';
    await h.queue({ tableName: 'tours', recordId: 't3', operation: 'update', data: { id: 't3', name: 'first' }, timestamp: same });
    await h.queue({ tableName: 'tours', recordId: 't3', operation: 'update', data: { id: 't3', name: 'second' }, timestamp: same });

    await runStartupCleanup();

    const left = await h.entries();
    expect(left.map((entry) => `${entry.recordId} ${entry.operation} ${entry.data?.name ?? ''}`).sort()).toEqual([
      't1 delete ', 't1 update Three', 't2 update ', 't3 update second',
    ]);
    expect(logs()).toContain('[SyncEngine] Deduped sync queue: kept 4, dropped 3 duplicate entries');
    expect(getSyncStatus().pending).toBe(4);
  });

  it('still knows the version of a dropped entry that reached the server with its answer lost: no conflict with it', async () => {
    const base = '2026-03-01T09:00:00.000Z';
    const sent = { id: 't1', name: 'Sent, answer lost', updated_at: '2026-03-01T09:10:00.000Z', _lastSyncedUpdatedAt: base };
    const later = { ...sent, name: 'Edited after', updated_at: '2026-03-01T09:20:00.000Z' };
    h.fake.seed('tours', { id: 't1', name: sent.name, updated_at: sent.updated_at });
    await h.putLocal('tours', { ...later, _pendingSync: true });
    for (const data of [sent, later]) await h.queue({ tableName: 'tours', recordId: 't1', operation: 'update', data });

    await runStartupCleanup();
    expect(await h.entries()).toHaveLength(1);
    await processQueue();

    expect(await h.conflicts()).toEqual([]);
    expect(await h.entries()).toEqual([]);
    expect(h.fake.row('tours', 't1')).toMatchObject({ name: 'Edited after', updated_at: later.updated_at });
    expect(h.fake.row('tours', 't1')).not.toHaveProperty('_queuedVersions');
  });

  it('purges entries for a missing table but keeps those that failed on an unknown column', async () => {
    const missingTable = "Could not find the table 'public.tours' in the schema cache";
    const unknownColumn = "Could not find the 'mood' column of 'tours' in the schema cache";
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'update', status: 'failed', retryCount: 5, lastError: missingTable });
    await h.queue({ tableName: 'tours', recordId: 't2', operation: 'update', status: 'failed', retryCount: 5, lastError: unknownColumn });
    await h.queue({ tableName: 'artists', recordId: 'a1', operation: 'update', status: 'pending', retryCount: 1, lastError: unknownColumn });

    await runStartupCleanup();

    expect((await h.entries()).map((entry) => entry.recordId).sort()).toEqual(['a1', 't2']);
    expect(logs()).toContain('[SyncEngine] Purged 1 schema-cache-miss queue entries across tables: tours');
  });

  it('puts failures that were really the network back to pending with a fresh count', async () => {
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'update', status: 'failed', retryCount: 5, lastError: 'TypeError: Load failed' });
    await h.queue({ tableName: 'tours', recordId: 't2', operation: 'update', status: 'failed', retryCount: 5, lastError: 'AbortError: Network timeout' });
    await h.queue({ tableName: 'tours', recordId: 't3', operation: 'update', status: 'failed', retryCount: 5, lastError: 'Internal Server Error' });

    await runStartupCleanup();

    expect(await h.entries()).toMatchObject([
      { recordId: 't1', status: 'pending', retryCount: 0, lastError: null },
      { recordId: 't2', status: 'pending', retryCount: 0, lastError: null },
      { recordId: 't3', status: 'failed', retryCount: 5 },
    ]);
    expect(logs()).toContain('[SyncEngine] Reset 2 network-abort failures back to pending');
  });
});

describe('maintenance operations', () => {
  it('clears orphaned entries: the local copy of a refused create goes, an edited one stops waiting to be sent', async () => {
    await h.putLocal('tours', { id: 't1', name: 'orphan' });
    await h.putLocal('tours', { id: 't2', name: 'kept', _pendingSync: true, _lastSyncedUpdatedAt: '2026-01-01T00:00:00.000Z' });
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'create', lastError: 'insert violates foreign key constraint "x"' });
    await h.queue({ tableName: 'tours', recordId: 't2', operation: 'update', status: 'failed', retryCount: 5, lastError: 'Internal Server Error' });
    await h.queue({ tableName: 'tours', recordId: 't3', operation: 'update', status: 'failed', retryCount: 2, lastError: 'Internal Server Error' });
    await h.queue({ tableName: 'tours', recordId: 't4', operation: 'update', lastError: 'null value violates not-null constraint' });

    expect(await clearOrphanedItems()).toBe(3);
    expect((await h.entries()).map((entry) => entry.recordId)).toEqual(['t3']);
    expect(await h.local('tours', 't1')).toBeNull();
    // Kept, but no longer waiting to be sent: nothing would send it, and the next pull brings the server's version.
    expect(await h.local('tours', 't2')).toMatchObject({ name: 'kept', _pendingSync: false });
    expect(logs()).toContain('[SyncEngine] Cleared orphaned: tours/t1');
  });

  it('retries failed and conflicted entries from zero, deletes failed ones, and clears everything', async () => {
    h.network.reachable = false;
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'update', status: 'failed', retryCount: 5, lastError: 'x' });
    await h.queue({ tableName: 'tours', recordId: 't2', operation: 'update', status: 'conflicted' });
    await retryFailedItems();
    expect(await h.entries()).toMatchObject([{ status: 'pending', retryCount: 0 }, { status: 'pending', retryCount: 0 }]);
    expect(getSyncStatus()).toMatchObject({ pending: 2, failed: 0 });

    await h.queue({ tableName: 'tours', recordId: 't3', operation: 'update', status: 'failed', retryCount: 5 });
    expect(await getFailedItems()).toHaveLength(1);
    await deleteFailedItems();
    expect(await h.entries()).toHaveLength(2);

    await (await activeAdapter()).add(CONFLICTS, { tableName: 'tours', recordId: 't2', localVersion: {}, serverVersion: {}, detectedAt: 'x' });
    await clearSyncQueue();
    expect(await h.entries()).toEqual([]);
    expect(await h.conflicts()).toEqual([]);
    expect(getSyncStatus()).toMatchObject({ pending: 0, failed: 0, conflicts: 0 });
    expect(logs()).toContain('[SyncEngine] Queue and conflicts cleared');
  });
});
