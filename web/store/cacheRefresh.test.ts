// Background refreshes and reads' answers written into the local copies: what they replace, what they keep, and
// an edit or a confirmed write that lands while a refresh is on its way.
import { describe, expect, it, vi } from 'vitest';
import type { Row } from './remote';
import { entityTestbed, STORE_KINDS, type StoreKind } from './testing/entityTestbed';

const setup = entityTestbed();
const T0 = '2026-01-01T00:00:00.000Z';
const T1 = '2026-01-01T00:00:05.000Z';
const SERVER = { id: 't1', name: 'Server', updated_at: T0 };

/** The local copy of t1 as a synced copy of the server version `version`, or as given. */
const synced = (version: string, fields: Row = {}): Row => ({ id: 't1', name: 'Local', updated_at: version, _pendingSync: false, _lastSyncedUpdatedAt: version, ...fields });

const KEPT = 'Local';
const REPLACED = 'Server';

describe('writing the backend answers of reads into the local copies', () => {
  // Each case is a read asked now and answered with `incoming`: nothing else reached the copy meanwhile.
  const cases: Array<[string, Row | null, Row, string | null]> = [
    ['inserts a record not held here', null, SERVER, REPLACED],
    ['replaces a synced copy of an older version', synced('2025-12-31T23:59:59.999Z'), SERVER, REPLACED],
    ['replaces a copy of the same instant written "+00:00"', synced('2026-01-01T00:00:00+00:00'), SERVER, REPLACED],
    ['replaces a copy of the same millisecond written with microseconds', synced('2026-01-01T00:00:00.000400+00:00'), SERVER, REPLACED],
    // The server's version is newer news than the copy's, whatever the clocks stamped: a device whose clock is
    // behind wrote it after the copy's version was read.
    ['replaces a copy stamped later by another clock', synced(T1), SERVER, REPLACED],
    ['replaces a copy stamped an hour later, written with an offset', synced('2026-01-01T01:00:01+01:00'), SERVER, REPLACED],
    ['replaces a copy whose only version is its later updated_at', { id: 't1', name: 'Local', updated_at: T1, _pendingSync: false }, SERVER, REPLACED],
    ['keeps a copy with unsent edits, even of an older version', { ...synced('2025-01-01T00:00:00.000Z'), _pendingSync: true }, SERVER, KEPT],
    ['replaces a copy whose version is not a time', synced('not a time'), SERVER, REPLACED],
    ['replaces a copy of a version that is not a time when the row has the same', synced('not a time'), { ...SERVER, updated_at: 'not a time' }, REPLACED],
  ];
  it.each(STORE_KINDS.flatMap((kind) => cases.map((entry) => [kind, ...entry] as const)))(
    '%s: %s',
    async (kind: StoreKind, _case, local, incoming, expected) => {
      const { offline } = await setup(kind);
      const adapter = await offline.activeAdapter();
      if (local) await adapter.put('tours', local);
      const { writeLocalRows } = await import('./sync/merge');

      expect(await writeLocalRows('tours', [incoming])).toBe(expected === REPLACED ? 1 : 0);

      expect(await adapter.get('tours', 't1')).toMatchObject({ name: expected });
    },
  );

  it.each(STORE_KINDS)('%s: leaves out a record whose deletion is queued or that was deleted here, and writes the rest', async (kind) => {
    const { offline, api, net } = await setup(kind);
    net.reachable = false;
    const adapter = await offline.activeAdapter();
    await adapter.put('tours', synced(T0, { id: 'gone' }));
    await api.entities.Tour.delete('gone');
    const { writeLocalRows } = await import('./sync/merge');

    const rows = ['gone', 'a', 'b'].map((id) => ({ ...SERVER, id }));
    expect(await writeLocalRows('tours', rows)).toBe(2);

    expect(await adapter.get('tours', 'gone')).toBeNull();
    expect((await adapter.toArray('tours')).map((row) => row.id).sort()).toEqual(['a', 'b']);
  });
});

describe('a background refresh and a write of this device made meanwhile', () => {
  /** Starts a refresh of t1 whose backend answer (the version at T0) is held until the returned release. */
  async function heldRefresh(kind: StoreKind) {
    const bed = await setup(kind);
    bed.remote.seed('tours', { ...SERVER, name: 'Spring' });
    const adapter = await bed.offline.activeAdapter();
    await adapter.put('tours', synced(T0, { name: 'Spring' }));
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    const answer = bed.remote.maybeSingle.bind(bed.remote);
    let asked = false;
    vi.spyOn(bed.remote, 'maybeSingle').mockImplementation(async (table, id) => {
      const result = await answer(table, id);
      if (asked) return result; // the edit's own reads go through
      asked = true;
      await held;
      return result;
    });
    const { refreshRowInBackground } = await import('./cacheRefresh');
    const { settleBackgroundWork } = await import('./background');
    refreshRowInBackground('tours', 't1');
    await vi.waitFor(() => expect(asked).toBe(true));
    return { ...bed, adapter, finish: () => (release(), settleBackgroundWork()) };
  }

  it.each(STORE_KINDS)('%s: an edit not yet sent keeps its change, even made after the refresh looked at the copy', async (kind) => {
    const { api, net, adapter, finish } = await heldRefresh(kind);
    net.reachable = false; // the edit stays queued: only the local copy matters here
    // Should the refresh read the local copy before it writes, that read is held until the edit is made.
    let refreshRead = false;
    let editMade: () => void = () => undefined;
    const edited = new Promise<void>((resolve) => {
      editMade = resolve;
    });
    const get = adapter.get.bind(adapter);
    vi.spyOn(adapter, 'get').mockImplementation(async (table: string, id: unknown) => {
      const answer = await get(table, id);
      if (table === 'tours' && !refreshRead) {
        refreshRead = true;
        await edited;
      }
      return answer;
    });
    let refreshed = false;
    const refreshing = finish().then(() => {
      refreshed = true;
    });
    await vi.waitFor(() => expect(refreshRead || refreshed).toBe(true));
    refreshRead = true; // the edit's own read goes through
    await api.entities.Tour.update('t1', { name: 'Autumn' });
    editMade();
    await refreshing;

    expect(await get('tours', 't1')).toMatchObject({ name: 'Autumn', _pendingSync: true });
  });

  it.each(STORE_KINDS)('%s: an edit the backend confirmed meanwhile is not replaced by the older version', async (kind) => {
    const { api, remote, adapter, finish } = await heldRefresh(kind);
    await api.entities.Tour.update('t1', { name: 'Autumn' });
    expect(remote.row('tours', 't1')).toMatchObject({ name: 'Autumn' });
    await finish();

    expect(await adapter.get('tours', 't1')).toMatchObject({ name: 'Autumn', _pendingSync: false });
  });

  it.each(STORE_KINDS)('%s: a version a pull brought meanwhile stays, though its writer\'s clock stamped it earlier', async (kind) => {
    const { adapter, finish } = await heldRefresh(kind);
    const { mergeWithPendingTest } = await import('./sync/merge');
    const slowClock = '2025-12-31T23:00:00.000Z'; // another device, an hour behind, renamed it after T0
    await mergeWithPendingTest('tours', [{ ...SERVER, name: 'Renamed elsewhere', updated_at: slowClock }]);
    await finish();

    expect(await adapter.get('tours', 't1')).toMatchObject({ name: 'Renamed elsewhere', _lastSyncedUpdatedAt: slowClock });
  });

  it.each(STORE_KINDS)('%s: an edit and a refresh write sent to the store together keep the edit, in either order', async (kind) => {
    const { api, net, offline } = await setup(kind);
    net.reachable = false;
    const adapter = await offline.activeAdapter();
    const { writeLocal } = await import('./sync/merge');
    for (const editFirst of [true, false]) {
      await adapter.put('tours', synced(T0, { name: 'Spring' }));
      const refresh = () => writeLocal('tours', { ...SERVER, name: 'Spring' });
      const edit = () => api.entities.Tour.update('t1', { name: 'Autumn' });
      await Promise.all(editFirst ? [edit(), refresh()] : [refresh(), edit()]);

      expect(await adapter.get('tours', 't1')).toMatchObject({ name: 'Autumn', _pendingSync: true });
    }
  });
});
