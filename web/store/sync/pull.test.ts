import Dexie from 'dexie';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeRemote } from '../testing/fakeRemote';

async function setup() {
  vi.resetModules();
  await Dexie.delete('tourvane');
  const offline = await import('../offlineDb');
  await offline.dbReady;
  const remote = new FakeRemote();
  (await import('../backendPorts')).configureStoreBackend({ remote, canReachNetwork: () => true, isOnline: () => true });
  const pull = await import('./pull');
  const adapter = await offline.activeAdapter();
  return { pull, remote, adapter };
}

beforeEach(() => {
  for (const method of ['info', 'warn', 'error'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});

const ids = (n: number, prefix = 't') => Array.from({ length: n }, (_, i) => ({ id: `${prefix}${i}`, updated_at: '2026-01-01T00:00:00.000Z' }));

describe('pulls', () => {
  it('fetches only versions not seen here, including an edit another device sent after the last pull', async () => {
    const { pull, remote, adapter } = await setup();
    const seen = { id: 'seen', name: 'Same', updated_at: '2026-01-01T00:00:00.000Z' };
    // Made offline on another device on 15 January, sent after this device's pull of 1 February.
    const late = { id: 'late', name: 'Sent late', updated_at: '2026-01-15T00:00:00.000Z' };
    const edited = { id: 'edited', name: 'Changed', updated_at: '2026-01-20T00:00:00.000Z' };
    remote.seed('budgets', [seen, late, edited]);
    await adapter.bulkPut('budgets', [
      { ...seen, _lastSyncedUpdatedAt: seen.updated_at },
      { id: 'edited', name: 'Before', updated_at: '2026-01-02T00:00:00+00:00', _lastSyncedUpdatedAt: '2026-01-02T00:00:00+00:00' },
    ]);
    await adapter.setSyncMeta('budgets', { lastSyncedAt: '2026-02-01T00:00:00.000Z' });
    await pull.pullSync('budgets');
    expect(await adapter.get('budgets', 'late')).toMatchObject({ name: 'Sent late', _lastSyncedUpdatedAt: late.updated_at });
    expect(await adapter.get('budgets', 'edited')).toMatchObject({ name: 'Changed' });
    const fetched = remote.callsOf('select', 'budgets').flatMap((call) => call.query?.within?.id ?? []);
    expect(fetched.sort()).toEqual(['edited', 'late']);
    expect((await adapter.getSyncMeta('budgets'))?.lastSyncedAt).not.toBe('2026-02-01T00:00:00.000Z');
  });

  it('keeps pending local rows through a full pull', async () => {
    const { pull, remote, adapter } = await setup();
    remote.seed('income', [{ id: 'i', amount: 1, updated_at: '2026-01-01T00:00:00.000Z' }]);
    await adapter.put('income', { id: 'i', amount: 2, _pendingSync: true });
    await pull.hydrateTable('income');
    expect(await adapter.get('income', 'i')).toMatchObject({ amount: 2 });
  });

  it.each([
    ['crew_members', '[SyncEngine] Skipping direct hydration for crew_members - requires artist-based sync'],
  ])('never hydrates %s by table', async (table, message) => {
    const { pull, remote } = await setup();
    await pull.hydrateTable(table);
    expect(remote.calls).toEqual([]);
    expect(console.info).toHaveBeenCalledWith(message);
  });

  it("pulls the module links, so a tour linked on another device is listed on this one", async () => {
    const { pull, remote, adapter } = await setup();
    remote.seed('tour_module_links', [{ id: 'l1', tour_id: 't1', module_name: 'budgeting', updated_at: '2026-01-01T00:00:00.000Z' }]);
    await pull.hydrateTable('tour_module_links');
    expect(await adapter.get('tour_module_links', 'l1')).toMatchObject({ tour_id: 't1', module_name: 'budgeting' });
    remote.seed('tour_module_links', [{ id: 'l2', tour_id: 't1', module_name: 'merch', updated_at: '2026-01-02T00:00:00.000Z' }]);
    await pull.pullSync('tour_module_links');
    expect(await adapter.get('tour_module_links', 'l2')).toMatchObject({ module_name: 'merch' });
  });

  it('skips a table the backend does not have', async () => {
    const { pull, remote, adapter } = await setup();
    remote.failNext('select', { code: 'PGRST205', message: 'Could not find the table public.comments' });
    await pull.hydrateTable('comments');
    expect(console.warn).toHaveBeenCalledWith('[SyncEngine] Table comments does not exist in database, skipping');
    expect(await adapter.getSyncMeta('comments')).toBeNull();
  });
});

describe('deletion reconciliation', () => {
  it.each([
    ['4 of 10 ids returned: 6 missing is more than half, nothing deleted', 4, 10],
    ['8 of 10 ids returned: the 2 missing rows are deleted', 8, 8],
    ['no ids returned: treated as an access problem, nothing deleted', 0, 10],
  ])('%s', async (_case, returned, remaining) => {
    const { pull, remote, adapter } = await setup();
    await adapter.bulkPut('tours', ids(10));
    remote.seed('tours', ids(returned));
    await pull.reconcileDeletions('tours');
    expect(await adapter.count('tours')).toBe(remaining);
  });

  it('never takes an id list cut short by the read limit as complete', async () => {
    const { pull, remote, adapter } = await setup();
    await adapter.bulkPut('tours', ids(2, 'local'));
    remote.seed('tours', ids(pull.RECONCILE_ID_LIMIT, 's'));
    await pull.reconcileDeletions('tours');
    expect(await adapter.count('tours')).toBe(2);
    expect(remote.callsOf('select', 'tours')).toHaveLength(pull.RECONCILE_ID_LIMIT / 1000);
  });

  it('keeps a row that the user edits while the server ids are being read', async () => {
    const { pull, remote, adapter } = await setup();
    await adapter.bulkPut('tours', ids(4));
    remote.seed('tours', ids(3));
    const select = remote.select.bind(remote);
    vi.spyOn(remote, 'select').mockImplementation(async (table, query) => {
      await adapter.put('tours', { id: 't3', name: 'Edited meanwhile', _pendingSync: true });
      return select(table, query);
    });
    await pull.reconcileDeletions('tours');
    expect(await adapter.get('tours', 't3')).toMatchObject({ name: 'Edited meanwhile' });
  });

  it('never deletes a pending local row', async () => {
    const { pull, remote, adapter } = await setup();
    await adapter.bulkPut('tours', [...ids(9), { id: 'mine', _pendingSync: true }]);
    remote.seed('tours', ids(9));
    await pull.reconcileDeletions('tours');
    expect(await adapter.get('tours', 'mine')).not.toBeNull();
  });
});
