import { describe, expect, it } from 'vitest';
import type { SyncQueueEntry } from '../adapters/contract';
import type { Row } from '../remote';
import type { DrainSummary } from './drainSummary';
import { processQueue } from './processQueue';
import { MAX_VERSION_RACES } from './replay';
import { getSyncStatus } from './syncStatus';
import { harnessForEachTest, type Harness } from './testing/engineHarness';

const { harness: h, logs } = harnessForEachTest();


const BASE = '2026-03-01T09:00:00.000Z';
const LATER = '2026-03-01T09:30:00.000Z';
const tour = (fields: Row = {}): Row => ({ id: 't1', name: 'Spring run', artist_id: null, updated_at: BASE, ...fields });

interface OutcomeCase {
  name: string;
  server?: Row[];
  local?: Row;
  entry: Partial<SyncQueueEntry> & Pick<SyncQueueEntry, 'operation'>;
  arrange?: (h: Harness) => void;
  /** Entries left in the queue, matched field by field. */
  remaining: Array<Partial<SyncQueueEntry>>;
  summary: Partial<DrainSummary>;
  check?: (h: Harness) => Promise<void>;
}

const edited = tour({ name: 'Spring run (edited)', updated_at: '2026-03-01T09:10:00.000Z', _lastSyncedUpdatedAt: BASE, _pendingSync: true });

const cases: OutcomeCase[] = [
  {
    name: 'a create is inserted and its local copy marked synced',
    local: tour({ _pendingSync: true }),
    entry: { operation: 'create', data: tour({ _pendingSync: true, localId: 9, notes: '' }) },
    remaining: [],
    summary: { synced: 1 },
    check: async (h) => {
      expect(h.fake.row('tours', 't1')).toEqual(tour({ notes: null }));
      expect(await h.local('tours', 't1')).toMatchObject({ _pendingSync: false, _lastSyncedUpdatedAt: BASE });
    },
  },
  {
    name: 'a create that meets a duplicate key is written over the row of the same id',
    server: [tour({ name: 'Old name' })],
    entry: { operation: 'create', data: tour({ name: 'New name' }) },
    remaining: [],
    summary: { synced: 1 },
    check: async (h) => {
      expect(h.fake.writes().map((call) => call.operation)).toEqual(['insert', 'update']);
      expect(h.fake.row('tours', 't1')?.name).toBe('New name');
    },
  },
  {
    name: 'a create whose row another device changed since it was made (its answer lost) is a conflict, not written over',
    server: [tour({ name: 'Changed by Bob', updated_at: LATER })],
    local: tour({ name: 'Made here', _pendingSync: true }),
    entry: { operation: 'create', data: tour({ name: 'Made here' }) },
    remaining: [{ status: 'conflicted' }],
    summary: { conflictsReal: 1, synced: 0 },
    check: async (h) => {
      expect(h.fake.row('tours', 't1')?.name).toBe('Changed by Bob');
      expect(await h.conflicts()).toMatchObject([{ recordId: 't1', serverVersion: { name: 'Changed by Bob' } }]);
    },
  },
  {
    name: 'a column the backend does not know is stripped and the write retried, the fields kept here and named',
    arrange: (h) => h.fake.knownColumns('tours', ['id', 'name', 'artist_id', 'updated_at']),
    local: tour({ legacy_colour: 'red', mood: 'calm', _pendingSync: true }),
    entry: { operation: 'create', data: tour({ legacy_colour: 'red', mood: 'calm' }) },
    remaining: [{ status: 'failed', data: expect.objectContaining({ legacy_colour: 'red', mood: 'calm' }) as never }],
    summary: { synced: 0 },
    check: async (h) => {
      expect(h.fake.writes()).toHaveLength(3);
      expect(h.fake.row('tours', 't1')).toEqual(tour());
      expect(logs()).toContain('[SyncEngine] Stripped unknown column "legacy_colour" and will retry');
      const named = 'The server has no columns "legacy_colour", "mood" in tours; kept on this device only, not synced';
      expect(logs()).toContain('[SyncEngine] ' + named);
      expect(getSyncStatus()).toMatchObject({ failed: 1, lastError: named });
      expect(await h.local('tours', 't1')).toMatchObject({ legacy_colour: 'red', mood: 'calm', _pendingSync: true });
    },
  },
  {
    name: 'an update based on the current server version is sent whole',
    server: [tour()],
    local: edited,
    entry: { operation: 'update', data: edited },
    remaining: [],
    summary: { synced: 1 },
    check: async (h) => {
      expect(h.fake.row('tours', 't1')?.name).toBe('Spring run (edited)');
      expect(await h.local('tours', 't1')).toMatchObject({ _pendingSync: false, _lastSyncedUpdatedAt: '2026-03-01T09:10:00.000Z' });
    },
  },
  {
    name: 'the same instant written differently is no conflict',
    server: [tour({ updated_at: '2026-03-01T09:00:00+00:00' })],
    entry: { operation: 'update', data: edited },
    remaining: [],
    summary: { synced: 1 },
  },
  {
    name: 'a server change after the base version is a real conflict',
    server: [tour({ name: 'Changed by Bob', updated_at: LATER })],
    local: edited,
    entry: { operation: 'update', data: edited },
    remaining: [{ status: 'conflicted', retryCount: 0 }],
    summary: { conflictsReal: 1, synced: 0 },
    check: async (h) => {
      const [conflict] = await h.conflicts();
      expect(conflict).toMatchObject({ tableName: 'tours', recordId: 't1', localVersion: edited });
      expect(conflict.serverVersion).toMatchObject({ name: 'Changed by Bob' });
      expect(getSyncStatus()).toMatchObject({ conflicts: 1, pending: 0, failed: 0 });
      expect(h.fake.row('tours', 't1')?.name).toBe('Changed by Bob');
    },
  },
  {
    name: 'a later server version with the same content is a spurious conflict and is swallowed',
    server: [tour({ name: 'Same', notes: null, updated_at: LATER, created_at: LATER })],
    local: tour({ name: 'Same', notes: '', _pendingSync: true, _lastSyncedUpdatedAt: BASE }),
    entry: { operation: 'update', data: tour({ name: 'Same', notes: '', _lastSyncedUpdatedAt: BASE, _pendingSync: true }) },
    remaining: [],
    summary: { conflictsSpurious: 1 },
    check: async (h) => {
      expect(await h.conflicts()).toEqual([]);
      expect(await h.local('tours', 't1')).toMatchObject({ _pendingSync: false, _lastSyncedUpdatedAt: LATER });
      expect(h.fake.writes()).toEqual([]);
    },
  },
  {
    name: 'an update of a row the server no longer has changes nothing and counts as synced',
    entry: { operation: 'update', data: edited },
    remaining: [],
    summary: { synced: 1 },
    check: async (h) => expect(h.fake.row('tours', 't1')).toBeNull(),
  },
  {
    name: 'a delete of a row the server no longer has (PGRST116) counts as synced',
    arrange: (h) => h.fake.fail({ operation: 'remove', table: 'tours', error: { code: 'PGRST116', message: 'no rows' } }),
    entry: { operation: 'delete', data: null },
    remaining: [],
    summary: { synced: 1 },
  },
  {
    name: 'a thrown AbortError keeps the entry pending without counting a try',
    arrange: (h) => h.fake.fail({ operation: 'insert', table: 'tours', error: new DOMException('The user aborted a request.', 'AbortError'), throws: true }),
    entry: { operation: 'create', data: tour(), retryCount: 2 },
    remaining: [{ status: 'pending', retryCount: 2, lastError: null }],
    summary: { networkAborts: 1, synced: 0 },
  },
  {
    name: 'a time-out reported without an error name ("AbortError" in the text) is a network abort',
    arrange: (h) => h.fake.fail({ operation: 'maybeSingle', table: 'tours', error: { message: 'AbortError: Network timeout', code: '', status: 0 } }),
    entry: { operation: 'update', data: edited, retryCount: 1 },
    remaining: [{ status: 'pending', retryCount: 1, lastError: null }],
    summary: { networkAborts: 1 },
  },
  {
    name: 'a create refused for a missing parent that is not queued stays, failed with the reason, its local record marked',
    arrange: (h) => h.fake.foreignKey('tours', 'artist_id', 'artists'),
    local: tour({ artist_id: 'a-gone', _pendingSync: true }),
    entry: { operation: 'create', data: tour({ artist_id: 'a-gone' }) },
    remaining: [{ status: 'failed', operation: 'create', lastError: expect.stringContaining('violates foreign key constraint') }],
    summary: { permanentFailures: 1 },
    check: async (h) => {
      expect(await h.local('tours', 't1')).toMatchObject({ _pendingSync: true, _syncRefusal: expect.stringContaining('violates foreign key constraint') });
      expect(getSyncStatus()).toMatchObject({ failed: 1, lastError: expect.stringContaining('violates foreign key constraint') });
    },
  },
  {
    name: 'an update refused as never possible (not null) stays, failed with the reason, the edit kept',
    arrange: (h) =>
      h.fake.fail({ operation: 'update', table: 'tours', error: { code: '23502', message: 'null value in column "name" of relation "tours" violates not-null constraint' } }),
    server: [tour()],
    local: edited,
    entry: { operation: 'update', data: edited },
    remaining: [{ status: 'failed', operation: 'update', lastError: expect.stringContaining('violates not-null constraint') }],
    summary: { permanentFailures: 1 },
    check: async (h) => expect(await h.local('tours', 't1')).toMatchObject({ name: edited.name, _pendingSync: true }),
  },
  {
    name: 'an ordinary failure counts the try and keeps the entry pending',
    arrange: (h) => h.fake.fail({ operation: 'insert', table: 'tours', error: { message: 'Internal Server Error', status: 500 } }),
    entry: { operation: 'create', data: tour() },
    remaining: [{ status: 'pending', retryCount: 1, lastError: 'Internal Server Error' }],
    summary: { retries: 1 },
    check: async () => expect(getSyncStatus()).toMatchObject({ lastError: 'Internal Server Error', pending: 1 }),
  },
  {
    name: 'the fifth ordinary failure marks the entry failed',
    arrange: (h) => h.fake.fail({ operation: 'insert', table: 'tours', error: { code: 'XX000', message: '' } }),
    entry: { operation: 'create', data: tour(), retryCount: 4 },
    remaining: [{ status: 'failed', retryCount: 5, lastError: 'XX000' }],
    summary: { retries: 0 },
    check: async () => expect(getSyncStatus()).toMatchObject({ failed: 1, pending: 0 }),
  },
];

describe('processQueue outcomes', () => {
  it.each(cases)('$name', async (c) => {
    for (const row of c.server ?? []) h.fake.seed('tours', row);
    if (c.local) await h.putLocal('tours', c.local);
    c.arrange?.(h);
    await h.queue({ tableName: 'tours', recordId: 't1', ...c.entry });

    await processQueue();

    const remaining = await h.entries();
    expect(remaining).toHaveLength(c.remaining.length);
    c.remaining.forEach((expected, index) => expect(remaining[index]).toMatchObject(expected));
    expect(window.__lastSyncDrain).toMatchObject({ total: 1, ...c.summary });
    expect(getSyncStatus().syncing).toBe(false);
    await c.check?.(h);
  });
});

describe('processQueue order and guards', () => {
  it('replays in timestamp order and a record stays in order behind its own unsent create', async () => {
    h.fake.fail({ operation: 'insertMany', table: 'tours', error: { message: 'Service Unavailable', status: 503 } });
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'create', data: tour() });
    await h.queue({ tableName: 'tours', recordId: 't2', operation: 'create', data: tour({ id: 't2' }) });
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'update', data: tour({ name: 'Edited' }) });

    await processQueue();
    // t1's update must not run before its create reached the backend: it would be a silent no-op. The two
    // creates went in one request, which the unavailable backend did not take (not a refusal: not split).
    expect(h.fake.writes().map((call) => `${call.operation} ${String(call.ids)}`)).toEqual(['insertMany t1,t2']);
    // The record's writes went as one: its failed insert already carried the latest state.
    expect(h.fake.callsOf('insertMany', 'tours')[0].records?.[0].name).toBe('Edited');
    expect(window.__lastSyncDrain).toMatchObject({ total: 3, synced: 0, retries: 2 });

    await processQueue();
    expect(h.fake.row('tours', 't1')?.name).toBe('Edited');
    expect(await h.entries()).toEqual([]);
  });

  it('never counts an update the backend changed nothing with as synced', async () => {
    h.fake.seed('tours', tour());
    await h.putLocal('tours', edited);
    // A row this user may read but not change: the backend answers success and changes no row.
    h.fake.update = async () => ({ data: [], error: null });
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'update', data: edited });

    await processQueue();

    expect(h.fake.callsOf('maybeSingle', 'tours')).toHaveLength(MAX_VERSION_RACES);
    expect(await h.entries()).toMatchObject([{ status: 'pending', retryCount: 1, lastError: expect.stringContaining('did not take the change of tours/t1') }]);
    expect(await h.local('tours', 't1')).toMatchObject({ _pendingSync: true });
  });

  it('sends a child created before its parent right after the parent, keeping both', async () => {
    h.fake.foreignKey('tours', 'artist_id', 'artists');
    await h.putLocal('tours', tour({ artist_id: 'a1', _pendingSync: true }));
    // The child's entry is older (its parent's first create failed and was re-queued later, say).
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'create', data: tour({ artist_id: 'a1' }) });
    await h.queue({ tableName: 'artists', recordId: 'a1', operation: 'create', data: { id: 'a1', name: 'The Band' } });

    await processQueue();

    // The child is not tried before its parent (it would only be refused for the missing parent).
    expect(h.fake.writes().map((call) => `${call.operation} ${call.table}`)).toEqual(['insert artists', 'insert tours']);
    expect(h.fake.row('tours', 't1')).toMatchObject({ artist_id: 'a1' });
    expect(await h.entries()).toEqual([]);
    expect(await h.local('tours', 't1')).toMatchObject({ _pendingSync: false });
    expect(window.__lastSyncDrain).toMatchObject({ total: 2, synced: 2, permanentFailures: 0 });
  });

  it('keeps a child pending, uncounted, while its parent create is still failing', async () => {
    h.fake.foreignKey('tours', 'artist_id', 'artists');
    h.fake.fail({ operation: 'insert', table: 'artists', error: { message: 'Bad Gateway', status: 502 } });
    await h.putLocal('tours', tour({ artist_id: 'a1', _pendingSync: true }));
    await h.queue({ tableName: 'artists', recordId: 'a1', operation: 'create', data: { id: 'a1' } });
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'create', data: tour({ artist_id: 'a1' }) });

    await processQueue();
    expect(await h.entries()).toMatchObject([
      { tableName: 'artists', retryCount: 1 },
      { tableName: 'tours', retryCount: 0, status: 'pending' },
    ]);
    expect(await h.local('tours', 't1')).not.toBeNull();

    await processQueue();
    expect(await h.entries()).toEqual([]);
    expect(h.fake.row('tours', 't1')).not.toBeNull();
  });

  it('gives up after five ordinary failures in five drains and skips the entry in the sixth', async () => {
    h.fake.fail({ operation: 'insert', table: 'tours', error: { message: 'Internal Server Error', status: 500 }, times: 5 });
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'create', data: tour() });
    for (let drain = 0; drain < 5; drain += 1) await processQueue();
    expect(await h.entries()).toMatchObject([{ status: 'failed', retryCount: 5, lastError: 'Internal Server Error' }]);
    await processQueue();
    expect(h.fake.writes()).toHaveLength(5);
  });

  it.each([
    ['unreachable', (h: Harness) => void (h.network.reachable = false), ''],
    ['without a session', (h: Harness) => void (h.network.session = null), '[SyncEngine] No valid session — deferring queue flush'],
  ])('does nothing %s', async (_name, arrange, line) => {
    arrange(h);
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'create', data: tour() });
    await processQueue();
    expect(h.fake.calls).toEqual([]);
    expect(await h.entries()).toHaveLength(1);
    if (line) expect(logs()).toContain(line);
  });

  it('runs one drain at a time; a trigger during a drain returns at once', async () => {
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'create', data: tour() });
    const syncing: boolean[] = [];
    const { subscribeSyncStatus } = await import('./syncStatus');
    const stop = subscribeSyncStatus((status) => syncing.push(status.syncing));
    await Promise.all([processQueue(), processQueue(), processQueue()]);
    stop();
    expect(h.fake.writes()).toHaveLength(1);
    expect(syncing.filter((value, index) => value && !syncing[index - 1])).toHaveLength(1);
    expect(getSyncStatus().syncing).toBe(false);
  });

  it('shows a refused write in the status with the server message, counts it and keeps it', async () => {
    const statuses: Array<string | null> = [];
    const { subscribeSyncStatus } = await import('./syncStatus');
    const stop = subscribeSyncStatus((status) => statuses.push(status.lastError));
    h.fake.fail({ operation: 'remove', table: 'tours', error: { code: '23503', message: 'update or delete on table "tours" violates foreign key constraint', status: 409 } });
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'delete', data: null });
    await processQueue();
    stop();
    expect(statuses).toContain('update or delete on table "tours" violates foreign key constraint');
    expect(window.__lastSyncDrain).toMatchObject({ permanentFailures: 1 });
    expect(logs()).toContain('[SyncEngine] Drain summary: 0/1 synced, 1 refused by the server (kept on this device)');
    expect(await h.entries()).toMatchObject([{ operation: 'delete', status: 'failed', lastError: expect.stringContaining('violates foreign key constraint') }]);
  });
});

describe('writes of one table in one request', () => {
  const describeWrites = () =>
    h.fake.writes().map((call) => call.operation + ' ' + call.table + (call.ids ? ' ' + call.ids.join(',') : ' ' + String(call.id)));

  it('sends creates, updates and deletes of a table as one request each; a child batch waits for its parents', async () => {
    h.fake.foreignKey('tour_dates', 'tour_id', 'tours');
    h.fake.seed('tours', [tour({ id: 'u1' }), tour({ id: 'u2' }), tour({ id: 'x1' }), tour({ id: 'x2' })]);
    const date = (id: string, tourId: string): Row => ({ id, tour_id: tourId, date: '2027-07-01', updated_at: BASE });
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'create', data: tour({ id: 't1' }) });
    await h.queue({ tableName: 'tour_dates', recordId: 'd1', operation: 'create', data: date('d1', 't1') });
    await h.queue({ tableName: 'tours', recordId: 't2', operation: 'create', data: tour({ id: 't2' }) });
    await h.queue({ tableName: 'tour_dates', recordId: 'd2', operation: 'create', data: date('d2', 't2') });
    await h.queue({ tableName: 'tours', recordId: 'u1', operation: 'update', data: tour({ id: 'u1', name: 'One', _lastSyncedUpdatedAt: BASE }) });
    await h.queue({ tableName: 'tours', recordId: 'x1', operation: 'delete', data: null });
    await h.queue({ tableName: 'tours', recordId: 't3', operation: 'create', data: tour({ id: 't3' }) });
    await h.queue({ tableName: 'tours', recordId: 'u2', operation: 'update', data: tour({ id: 'u2', name: 'Two', _lastSyncedUpdatedAt: BASE }) });
    await h.queue({ tableName: 'tours', recordId: 'x2', operation: 'delete', data: null });

    await processQueue();

    expect(describeWrites()).toEqual([
      'insertMany tours t1,t2,t3',
      'insertMany tour_dates d1,d2',
      'updateMany tours u1,u2',
      'removeMany tours x1,x2',
    ]);
    expect(await h.entries()).toEqual([]);
    expect(window.__lastSyncDrain).toMatchObject({ total: 9, synced: 9 });
    expect([h.fake.row('tours', 'u1')?.name, h.fake.row('tours', 'u2')?.name, h.fake.row('tours', 'x1')]).toEqual(['One', 'Two', null]);
  });

  it('splits a batch the backend refuses as a whole: the good rows go through, each refused one keeps its own reason', async () => {
    h.fake.foreignKey('tours', 'artist_id', 'artists');
    h.fake.seed('artists', { id: 'a1', name: 'Band' });
    const ids = ['t1', 't2', 'bad', 't4', 't5'];
    for (const id of ids) {
      const record = tour({ id, artist_id: id === 'bad' ? 'nowhere' : 'a1', _pendingSync: true });
      await h.putLocal('tours', record);
      await h.queue({ tableName: 'tours', recordId: id, operation: 'create', data: record });
    }

    await processQueue();

    expect(ids.map((id) => Boolean(h.fake.row('tours', id)))).toEqual([true, true, false, true, true]);
    expect(await h.entries()).toMatchObject([{ recordId: 'bad', status: 'failed', lastError: expect.stringContaining('foreign key') }]);
    expect(await h.local('tours', 'bad')).toMatchObject({ _pendingSync: true, _syncRefusal: expect.stringContaining('foreign key') });
    expect(await h.local('tours', 't1')).toMatchObject({ _pendingSync: false });
    expect(window.__lastSyncDrain).toMatchObject({ total: 5, synced: 4, permanentFailures: 1 });
    // All five went together first, then halves down to the refused row.
    expect(h.fake.writes()[0]).toMatchObject({ operation: 'insertMany', ids });
    expect(h.fake.writes().length).toBeLessThanOrEqual(6);
  });

  it.each([
    ['alone', ['x1']],
    ['in a batch', ['x1', 'x2', 'x3']],
  ])('counts a delete the row rules left undone as refused, not synced (%s)', async (_how, ids) => {
    h.fake.seed('tours', ids.map((id) => tour({ id })));
    h.fake.undeletable('tours', 'x1');
    for (const id of ids) await h.queue({ tableName: 'tours', recordId: id, operation: 'delete', data: null });

    await processQueue();

    expect(h.fake.row('tours', 'x1')).not.toBeNull();
    expect(ids.slice(1).map((id) => h.fake.row('tours', id))).toEqual(ids.slice(1).map(() => null));
    expect(await h.entries()).toMatchObject([{ recordId: 'x1', operation: 'delete', status: 'failed', lastError: expect.stringContaining('may not delete') }]);
    expect(window.__lastSyncDrain).toMatchObject({ synced: ids.length - 1, permanentFailures: 1 });
  });

  it('answers each update of a batch on its own from one call: written, a conflict, gone, refused', async () => {
    h.fake.foreignKey('tours', 'artist_id', 'artists');
    h.fake.seed('tours', [tour({ id: 'u1' }), tour({ id: 'u2', name: 'Changed elsewhere', updated_at: LATER }), tour({ id: 'u4' })]);
    const edits: Record<string, Row> = {
      u1: { name: 'Mine' },
      u2: { name: 'Mine too' },
      u3: { name: 'Deleted elsewhere' },
      u4: { artist_id: 'nowhere' },
    };
    for (const [id, fields] of Object.entries(edits)) {
      const record = tour({ id, ...fields, _pendingSync: true, _lastSyncedUpdatedAt: BASE });
      await h.putLocal('tours', record);
      await h.queue({ tableName: 'tours', recordId: id, operation: 'update', data: record });
    }

    await processQueue();

    expect(describeWrites()).toEqual(['updateMany tours u1,u2,u3,u4']);
    expect(h.fake.calls.filter((call) => call.table === 'tours' && !h.fake.writes().includes(call))).toEqual([]);
    expect(h.fake.row('tours', 'u1')?.name).toBe('Mine');
    expect(h.fake.row('tours', 'u2')?.name).toBe('Changed elsewhere');
    expect(await h.conflicts()).toMatchObject([{ recordId: 'u2', serverVersion: { name: 'Changed elsewhere' } }]);
    expect(await h.local('tours', 'u3')).toBeNull();
    expect(await h.local('tours', 'u4')).toMatchObject({ _syncRefusal: expect.stringContaining('foreign key') });
    expect((await h.entries()).map((entry) => [entry.recordId, entry.status])).toEqual([
      ['u2', 'conflicted'],
      ['u4', 'failed'],
    ]);
    expect(window.__lastSyncDrain).toMatchObject({ synced: 2, conflictsReal: 1, permanentFailures: 1 });
  });
});
