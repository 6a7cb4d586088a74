// A write lands in the local store together with the queue entry that sends it: a store that cannot write
// both writes neither, so no unsent edit is ever left without its entry. Both stores: the browser store and a
// real SQLite file.
import { describe, expect, it, vi } from 'vitest';
import type { SyncQueueEntry } from './adapters/contract';
import { entityTestbed, STORE_KINDS, type StoreKind } from './testing/entityTestbed';

const setup = entityTestbed();
// A real SQLite file through its command-line program: slow on a busy machine.
const SLOW = 30000;

type Bed = Awaited<ReturnType<typeof setup>>;

const entry = (name: string): SyncQueueEntry => ({
  tableName: 'tours',
  operation: 'update',
  recordId: 't1',
  data: { id: 't1', name },
  timestamp: '2026-03-01T09:00:00.000Z',
  status: 'pending',
  retryCount: 0,
  lastError: null,
  lastKnownServerUpdatedAt: null,
});

/** Makes the store's next write of a record with its entry fail part-way, as a stop or a full disk would. */
const failPartWay: Record<StoreKind, (bed: Bed) => Record<string, unknown>> = {
  // The SQL service refuses the whole transaction.
  sqlite: (bed) => {
    vi.spyOn(bed.sqlite.service, 'executeBatch').mockRejectedValue(new Error('disk I/O error'));
    return {};
  },
  // The record cannot be stored (a value IndexedDB cannot keep): the transaction is aborted.
  indexeddb: () => ({ unstorable: () => undefined }),
};

describe.each(STORE_KINDS)('a record written with its queue entry, over %s', (kind) => {
  it('writes both', async () => {
    const bed = await setup(kind);
    const adapter = await bed.offline.activeAdapter();
    const [localId] = await adapter.writeQueued([{ change: { table: 'tours', put: { id: 't1', name: 'Spring', _pendingSync: true } }, entry: entry('Spring') }]);

    expect(await bed.local('tours').get('t1')).toMatchObject({ name: 'Spring', _pendingSync: true });
    expect(await bed.queue.getSyncQueueEntries()).toEqual([expect.objectContaining({ localId, recordId: 't1', data: { id: 't1', name: 'Spring' } })]);
  }, SLOW);

  it('writes neither when the store fails part-way', async () => {
    const bed = await setup(kind);
    const adapter = await bed.offline.activeAdapter();
    const extra = failPartWay[kind](bed);

    const write = adapter.writeQueued([{ change: { table: 'tours', put: { id: 't1', name: 'Spring', _pendingSync: true, ...extra } }, entry: entry('Spring') }]);

    await expect(write).rejects.toThrow();
    vi.restoreAllMocks();
    expect((await bed.local('tours').get('t1')) ?? null).toBeNull();
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  }, SLOW);

  it('still sends an edit whose local write failed: its entry is stored alone', async () => {
    const bed = await setup(kind);
    bed.remote.seed('tours', [{ id: 't1', name: 'Spring', updated_at: '2026-03-01T09:00:00.000Z' }]);
    const adapter = await bed.offline.activeAdapter();
    const write = adapter.writeQueued.bind(adapter);
    vi.spyOn(adapter, 'writeQueued').mockImplementationOnce(() => Promise.reject(new Error('disk I/O error'))).mockImplementation(write);

    await bed.api.entities.Tour.update('t1', { name: 'Autumn' });

    expect(bed.remote.row('tours', 't1')).toMatchObject({ name: 'Autumn' });
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  }, SLOW);
});
