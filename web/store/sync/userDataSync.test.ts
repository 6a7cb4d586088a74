// The full synchronisation and the incremental pulls over both stores (IndexedDB in a browser, a real SQLite
// file on the desktop), with an in-memory backend behind the store's backend port.
import { describe, expect, it, vi } from 'vitest';
import type { Row } from '../remote';
import { FakeRemote } from '../testing/fakeRemote';
import { freshStoresForEachTest } from '../testing/freshStores';
import type { InitialSyncProgress } from './engineContext';

type Kind = 'indexeddb' | 'sqlite';

const sqlite = freshStoresForEachTest();

const T0 = '2026-01-01T00:00:00.000Z';

async function setup(kind: Kind) {
  vi.resetModules();
  const platform = await import('../platform');
  platform.configureStorePlatform({ isDesktop: () => kind === 'sqlite', sqlService: sqlite().service });
  const offline = await import('../offlineDb');
  await offline.dbReady;
  if (kind === 'sqlite') expect(await offline.initializeSQLiteIfNeeded()).toBe(true);
  const remote = new FakeRemote();
  const net = { online: true };
  (await import('../backendPorts')).configureStoreBackend({
    remote,
    canReachNetwork: () => net.online,
    ensureValidSession: async () => ({ access_token: 'x' }),
    isOnline: () => net.online,
  });
  const precached: string[][] = [];
  const engineContext = await import('./engineContext');
  engineContext.configureSyncEngine({ precacheImages: async (urls) => precached.push(urls) });
  const sync = await import('./userDataSync');
  const progress = await import('./initialSyncProgress');
  const pull = await import('./pull');
  const queue = await import('./queue');
  const adapter = await offline.activeAdapter();
  const local = (table: string, id: string) => adapter.get(table, id);
  return { sync, progress, pull, queue, remote, net, adapter, local, precached };
}

/** One user's world on the backend: an owned artist (e-mail in another case), a membership, a grant. */
function seedWorld(remote: FakeRemote) {
  const row = (id: string, fields: Row = {}): Row => ({ id, updated_at: T0, ...fields });
  remote.seed('profiles', row('u1', { email: 'Ann@Example.com', avatar_url: 'https://cdn.test/ann' }));
  remote.seed('artists', [
    row('a-own', { name: 'Owned', owner_email: 'ann@example.COM', logo_url: 'https://cdn.test/logo.png' }),
    row('a-member', { name: 'Member', owner_email: 'bob@example.com' }),
    row('a-granted', { name: 'Granted', owner_email: 'cy@example.com' }),
    row('a-other', { name: 'Other', owner_email: 'annXexample.com' }),
  ]);
  remote.seed('artist_members', row('am1', { artist_id: 'a-member', user_id: 'u1', role: 'editor' }));
  remote.seed('user_module_access', row('uma1', { artist_member_id: 'am1', module: 'riders' }));
  remote.seed('artist_permissions', row('ap1', { artist_id: 'a-granted', user_email: 'ANN@example.com' }));
  remote.seed('crew_members', [row('c1', { artist_name: 'Owned' }), row('c2', { artist_name: 'Other' })]);
  remote.seed('tours', [
    row('t1', { name: 'Owned tour', artist_name: 'Owned' }),
    row('t2', { name: 'Member tour', artist_name: 'Member' }),
    row('t-other', { name: 'Not mine', artist_name: 'Other' }),
  ]);
  remote.seed('tour_dates', [row('d1', { tour_id: 't1' }), row('d2', { tour_id: 't2' })]);
  remote.seed('expenses', [
    row('e1', { tour_id: 't1', receipt_url: 'https://cdn.test/r.JPG?x=1' }),
    row('e2', { tour_id: 't2', receipt_url: 'https://cdn.test/r.pdf' }),
  ]);
  remote.seed('tourvane_schedule_items', row('s1', { tour_id: 't1', title: 'Server title' }));
  remote.seed('guest_list_entries', row('g1', { tour_date_id: 'd2' }));
  remote.seed('rider_packs', row('rp1', { artist_id: 'a-own' }));
  remote.seed('rider_stage_plots', row('sp1', { rider_pack_id: 'rp1', image_url: 'https://cdn.test/plot' }));
  remote.seed('advance_requests', row('ar1', { tour_id: 't1' }));
  remote.seed('advance_responses', row('resp1', { advance_request_id: 'ar1' }));
  remote.seed('advance_form_templates', row('ft1', { name: 'Standard' }));
  remote.seed('budget_notes', row('bn1', { tour_id: 't2' }));
}

function recordEvents() {
  const events: Array<Record<string, unknown>> = [];
  const listener = (event: Event) => events.push((event as CustomEvent<Record<string, unknown>>).detail);
  window.addEventListener('syncComplete', listener);
  return { events, stop: () => window.removeEventListener('syncComplete', listener) };
}

describe.each<Kind>(['indexeddb', 'sqlite'])('full synchronisation over %s', (kind) => {
  it('brings everything the user can see into the local store, with progress, verification and the event', async () => {
    const { sync, progress, remote, local, adapter, precached } = await setup(kind);
    seedWorld(remote);
    const seen: InitialSyncProgress[] = [];
    progress.onInitialSyncProgress((p) => seen.push(p));
    const { events, stop } = recordEvents();

    expect(await sync.syncAllUserData('u1')).toBe(true);
    stop();

    for (const [table, id] of [
      ['profiles', 'u1'], ['artists', 'a-own'], ['artists', 'a-member'], ['artists', 'a-granted'], ['artist_members', 'am1'],
      ['user_module_access', 'uma1'], ['artist_permissions', 'ap1'], ['crew_members', 'c1'], ['tours', 't1'], ['tours', 't2'],
      ['tour_dates', 'd2'], ['expenses', 'e1'], ['tourvane_schedule_items', 's1'], ['guest_list_entries', 'g1'],
      ['rider_packs', 'rp1'], ['rider_stage_plots', 'sp1'], ['advance_responses', 'resp1'], ['advance_form_templates', 'ft1'],
      ['budget_notes', 'bn1'],
    ]) {
      expect(await local(table, id), `${table}/${id}`).toMatchObject({ id, _pendingSync: false, _lastSyncedUpdatedAt: T0 });
    }
    // Only exact e-mail matches count, and only the user's artists' tours and crew come along.
    for (const [table, id] of [['artists', 'a-other'], ['tours', 't-other'], ['crew_members', 'c2']]) {
      expect(await local(table, id), `${table}/${id}`).toBeNull();
    }

    expect(seen[0]).toEqual({ total: 0, completed: 0, current: '', inProgress: false });
    expect(seen[1]).toMatchObject({ current: 'Starting...', inProgress: true });
    expect(seen.map((p) => p.current)).toEqual(expect.arrayContaining(['Syncing profile...', 'Syncing Crew members...', 'Syncing Guest lists...', 'Caching images for offline...']));
    expect(seen.at(-1)).toEqual({ total: 36, completed: 36, current: 'Sync complete!', inProgress: false, records: 14 });
    expect(events).toEqual([{ success: true, userId: 'u1' }]);
    expect(sync.isSyncInProgress()).toBe(false);

    expect(JSON.parse(window.localStorage.getItem('last_sync_verification') ?? '{}')).toMatchObject({ artists: 3, tours: 2, tourDates: 2, scheduleItems: 1 });
    expect(precached).toHaveLength(1);
    expect(precached[0].sort()).toEqual(['https://cdn.test/ann', 'https://cdn.test/logo.png', 'https://cdn.test/plot', 'https://cdn.test/r.JPG?x=1']);
    expect(await adapter.count('tours')).toBe(2);
  });

  // The comparison is owed when a table's deletion log was last read longer ago than the server keeps it, which also
  // happens to a device online every day for a table no page of it read meanwhile: its step claims no absence.
  it('compares the copies the log no longer covers, with a step that does not say the device was away', async () => {
    const { sync, progress, remote, adapter } = await setup(kind);
    seedWorld(remote);
    await adapter.setSyncMeta('_past_deletion_log', { lastSyncedAt: T0, syncVersion: 0 });
    const steps: string[] = [];
    progress.onInitialSyncProgress((p) => steps.push(p.current));

    expect(await sync.syncAllUserData('u1')).toBe(true);
    expect(steps).toContain("Comparing this device's records with the server...");
    expect(steps.filter((step) => /away/i.test(step))).toEqual([]);
  });

  it('keeps unsent local edits and never brings back a record deleted here', async () => {
    const { sync, remote, local, adapter, queue } = await setup(kind);
    seedWorld(remote);
    await adapter.put('tourvane_schedule_items', { id: 's1', tour_id: 't1', title: 'Mine', updated_at: '2026-02-01T00:00:00.000Z', _pendingSync: true });
    await adapter.put('tours', { id: 't1', name: 'My rename', artist_name: 'Owned', _pendingSync: true });
    await queue.enqueueSyncOperation('expenses', 'delete', 'e1', null);

    expect(await sync.syncAllUserData('u1')).toBe(true);

    expect(await local('tourvane_schedule_items', 's1')).toMatchObject({ title: 'Mine', _pendingSync: true });
    expect(await local('tours', 't1')).toMatchObject({ name: 'My rename', _pendingSync: true });
    expect(await local('expenses', 'e1')).toBeNull();
    expect(await local('tours', 't2')).toMatchObject({ name: 'Member tour' });
  });

  it('writes each page as it arrives, keeping local edits and deletions made meanwhile, the progress moving per page', async () => {
    const { sync, progress, remote, local, adapter, queue } = await setup(kind);
    seedWorld(remote);
    const id = (n: number) => 'sched-' + String(n).padStart(4, '0');
    remote.seed('tourvane_schedule_items', Array.from({ length: 2500 }, (_, n) => ({ id: id(n), tour_id: n % 2 ? 't1' : 't2', title: 'Server ' + n, updated_at: T0 })));
    await adapter.put('tourvane_schedule_items', { id: id(2400), tour_id: 't2', title: 'Mine', updated_at: '2026-02-01T00:00:00.000Z', _pendingSync: true });
    const records: number[] = [];
    progress.onInitialSyncProgress((p) => records.push(p.records ?? 0));
    // What the store holds when each page is asked for; a row of a later page is deleted here meanwhile.
    const storedAtRequests: number[] = [];
    const select = remote.select.bind(remote);
    vi.spyOn(remote, 'select').mockImplementation(async (table, query) => {
      if (table === 'tourvane_schedule_items' && query?.order) {
        storedAtRequests.push((await adapter.where(table, '_pendingSync', false)).length);
        if (storedAtRequests.length === 2) {
          await adapter.remove(table, id(2300));
          await queue.enqueueSyncOperation(table, 'delete', id(2300), null);
        }
      }
      return select(table, query);
    });

    expect(await sync.syncAllUserData('u1')).toBe(true);

    // The third page is asked for once the first is written (the second is read while the first is written).
    expect(storedAtRequests).toEqual([0, 0, 1000]);
    expect(remote.callsOf('select', 'tourvane_schedule_items').map((call) => call.query?.greaterThan?.value ?? null)).toEqual([null, id(998), id(1998)]);
    expect(await local('tourvane_schedule_items', id(0))).toMatchObject({ title: 'Server 0', _pendingSync: false, _lastSyncedUpdatedAt: T0 });
    expect(await local('tourvane_schedule_items', id(2499))).toMatchObject({ title: 'Server 2499', _pendingSync: false });
    expect(await local('tourvane_schedule_items', id(2400))).toMatchObject({ title: 'Mine', _pendingSync: true });
    expect(await local('tourvane_schedule_items', id(2300))).toBeNull();
    // The world's one schedule row sorts first; every server row but the one deleted here is stored.
    expect(await adapter.count('tourvane_schedule_items')).toBe(2501 - 1);
    // Three pages: the count of saved records moved three times one after another, by what each page saved
    // (the last page's pending and deleted rows are not saved; it may land while the next table is read).
    const moves = records.slice(1).map((value, index) => value - records[index]).filter((step) => step > 0);
    expect(moves.slice(moves.indexOf(1000), moves.indexOf(1000) + 3)).toEqual([1000, 1000, 501 - 2]);
  }, 30000);

  it('reads the first pages of the next few tables while one is written, writing the tables in order', async () => {
    const { sync, progress, remote, local } = await setup(kind);
    seedWorld(remote);
    // The tour-scoped tables asked for when the second and the third of them start.
    const asked: Record<string, string[]> = {};
    progress.onInitialSyncProgress((p) => {
      if ((p.current === 'Syncing Expenses...' || p.current === 'Syncing Income...') && !asked[p.current]) {
        asked[p.current] = remote.calls.filter((call) => call.operation === 'select' && call.query?.within?.tour_id && call.query.order).map((call) => call.table);
      }
    });

    expect(await sync.syncAllUserData('u1')).toBe(true);

    expect(asked['Syncing Expenses...']).toEqual(['tour_dates', 'expenses', 'income', 'budgets', 'budget_items']);
    expect(asked['Syncing Income...']).toEqual(['tour_dates', 'expenses', 'income', 'budgets', 'budget_items', 'budget_allocations']);
    // Every table is still asked for once and written.
    expect(remote.callsOf('select', 'income')).toHaveLength(1);
    expect(await local('tourvane_schedule_items', 's1')).not.toBeNull();
  });

  it('fails with "Network lost during sync" when the device goes offline between two tables', async () => {
    const { sync, progress, remote, net, local } = await setup(kind);
    seedWorld(remote);
    // Offline once the expenses step is done, before the next table's check.
    let step = '';
    progress.onInitialSyncProgress((p) => {
      if (step === 'Syncing Expenses...' && p.current === step && p.completed > 0) net.online = false;
      step = p.current;
    });
    const { events, stop } = recordEvents();

    expect(await sync.syncAllUserData('u1')).toBe(false);
    stop();
    expect(events).toEqual([{ success: false, error: 'Network lost during sync' }]);
    expect(progress.currentInitialSyncProgress()).toMatchObject({ current: 'Sync failed: Network lost during sync', inProgress: false });
    expect(sync.isSyncInProgress()).toBe(false);
    expect(await local('expenses', 'e1')).not.toBeNull();
    // Nothing after the failed check is written, and reads went no further than the few tables read ahead.
    expect(await local('budget_notes', 'bn1')).toBeNull();
    expect(await local('tourvane_schedule_items', 's1')).toBeNull();
    expect(remote.callsOf('select', 'tourvane_schedule_items')).toEqual([]);
  });
});

describe('full synchronisation over the desktop store', () => {
  it('reads the guest lists of many show dates a few batches ahead, from the show dates it wrote, writing every batch', async () => {
    const { sync, remote, adapter } = await setup('sqlite');
    seedWorld(remote);
    const date = (n: number) => 'date-' + String(n).padStart(3, '0');
    remote.seed('tour_dates', Array.from({ length: 250 }, (_, n) => ({ id: date(n), tour_id: 't1', updated_at: T0 })));
    remote.seed('guest_list_entries', Array.from({ length: 25 }, (_, n) => ({ id: 'guest-' + n, tour_date_id: date(n * 10), updated_at: T0 })));
    // How many guest-list rows were stored when each batch was asked for.
    const asked: number[] = [];
    const select = remote.select.bind(remote);
    vi.spyOn(remote, 'select').mockImplementation(async (table, query) => {
      if (table === 'guest_list_entries') asked.push(await adapter.count(table));
      return select(table, query);
    });

    expect(await sync.syncAllUserData('u1')).toBe(true);

    // 252 show dates in batches of 100 (ten guests each in the first two): the three batches are asked for
    // before the first is written.
    expect(asked).toEqual([0, 0, 0]);
    expect(remote.callsOf('select', 'guest_list_entries').map((call) => call.query?.within?.tour_date_id?.length)).toEqual([100, 100, 52]);
    // The show dates' ids came from the show dates the sync wrote: tour_dates was read once.
    expect(remote.callsOf('select', 'tour_dates')).toHaveLength(1);
    expect(await adapter.count('guest_list_entries')).toBe(26);
  });

  it('reads the artist sources and the artist-scoped tables at once, the artists\' names once, and stores them in order', async () => {
    const { sync, remote, local } = await setup('sqlite');
    seedWorld(remote);
    // What had been asked for when the crew was.
    let askedBeforeCrew: string[] = [];
    const select = remote.select.bind(remote);
    vi.spyOn(remote, 'select').mockImplementation(async (table, query) => {
      if (table === 'crew_members') askedBeforeCrew = remote.calls.map((call) => call.table);
      return select(table, query);
    });

    expect(await sync.syncAllUserData('u1')).toBe(true);

    expect(remote.callsOf('select', 'artists').filter((call) => call.query?.columns === 'id,name')).toHaveLength(1);
    // The rider packs and artist contacts were asked for with the names, before the crew; the tours right after.
    expect(askedBeforeCrew).toEqual(expect.arrayContaining(['rider_packs', 'artist_contacts']));
    const tables = remote.callsOf('select').map((call) => call.table);
    expect(tables.indexOf('tours')).toBeLessThan(tables.indexOf('tour_dates'));
    for (const [table, id] of [['artist_members', 'am1'], ['artists', 'a-member'], ['artists', 'a-own'], ['artists', 'a-granted'], ['user_module_access', 'uma1'], ['artist_permissions', 'ap1'], ['crew_members', 'c1'], ['tours', 't2']]) {
      expect(await local(table, id), table + ' ' + id).not.toBeNull();
    }
  });

  it('reads the show dates afresh for the guest lists when their own read failed', async () => {
    const { sync, remote, local } = await setup('sqlite');
    seedWorld(remote);
    remote.fail({ operation: 'select', table: 'tour_dates', error: { message: 'upstream timeout', code: '57014' } });

    expect(await sync.syncAllUserData('u1')).toBe(true);

    const reads = remote.callsOf('select', 'tour_dates');
    expect(reads.map((call) => call.query?.columns ?? '*')).toEqual(['*', 'id']);
    expect(await local('tour_dates', 'd2')).toBeNull();
    expect(await local('guest_list_entries', 'g1')).toMatchObject({ tour_date_id: 'd2' });
  });

  it('leaves out a row deleted here after its page arrived and before it was written', async () => {
    const { sync, remote, local, adapter } = await setup('sqlite');
    seedWorld(remote);
    const merge = await import('./merge');
    const id = (n: number) => 'sched-' + String(n).padStart(4, '0');
    remote.seed('tourvane_schedule_items', Array.from({ length: 2500 }, (_, n) => ({ id: id(n), tour_id: 't1', title: 'Server ' + n, updated_at: T0 })));
    const select = remote.select.bind(remote);
    vi.spyOn(remote, 'select').mockImplementation(async (table, query) => {
      // The third page is asked for once the second has arrived (its write built): a row of it is deleted here.
      if (table === 'tourvane_schedule_items' && query?.greaterThan?.value === id(1998)) merge.rememberDeleted(table, id(1500));
      return select(table, query);
    });

    expect(await sync.syncAllUserData('u1')).toBe(true);

    expect(await local('tourvane_schedule_items', id(1500))).toBeNull();
    expect(await local('tourvane_schedule_items', id(1501))).toMatchObject({ title: 'Server 1501' });
    expect(await adapter.count('tourvane_schedule_items')).toBe(2501 - 1);
  });

  it('keeps a local edit that lands just before a page is written, and never brings back a record whose delete is queued then', async () => {
    const { sync, remote, local, adapter } = await setup('sqlite');
    seedWorld(remote);
    const service = sqlite().service;
    const executeBatch = service.executeBatch.bind(service);
    let landed = false;
    // The user's edit and delete reach the file after the sync read what it needed, right before its page is written.
    vi.spyOn(service, 'executeBatch').mockImplementation(async (db, statements) => {
      if (!landed && statements.some((statement) => statement.query.includes('tourvane_schedule_items'))) {
        landed = true;
        await service.execute(db, 'UPDATE tourvane_schedule_items SET data = ?, _pending_sync = 1 WHERE id = ?', [JSON.stringify({ tour_id: 't1', title: 'Mine' }), 's0']);
        await service.execute(db, `INSERT INTO _sync_queue (tableName, operation, recordId, timestamp, status) VALUES (?, 'delete', ?, ?, 'pending')`, [
          'tourvane_schedule_items', 's2', T0,
        ]);
      }
      return executeBatch(db, statements);
    });
    remote.seed('tourvane_schedule_items', ['s0', 's2', 's3'].map((id) => ({ id, tour_id: 't1', title: 'Server ' + id, updated_at: T0 })));
    await adapter.put('tourvane_schedule_items', { id: 's0', tour_id: 't1', title: 'Synced', updated_at: T0, _lastSyncedUpdatedAt: T0 });

    expect(await sync.syncAllUserData('u1')).toBe(true);

    expect(landed).toBe(true);
    expect(await local('tourvane_schedule_items', 's0')).toMatchObject({ title: 'Mine', _pendingSync: true });
    expect(await local('tourvane_schedule_items', 's2')).toBeNull();
    expect(await local('tourvane_schedule_items', 's3')).toMatchObject({ title: 'Server s3', _pendingSync: false });
  });
});

describe('full synchronisation', () => {
  it('answers false at once when offline', async () => {
    const { sync, remote, net } = await setup('indexeddb');
    net.online = false;
    expect(await sync.syncAllUserData('u1')).toBe(false);
    expect(remote.calls).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith('[SyncEngine] Cannot sync - offline');
  });

  it('shares a running synchronisation with a second caller, and runs again after a failed one', async () => {
    const { sync, remote, net } = await setup('indexeddb');
    seedWorld(remote);
    const [first, second] = await Promise.all([sync.syncAllUserData('u1'), sync.syncAllUserData('u1')]);
    expect([first, second]).toEqual([true, true]);
    expect(remote.callsOf('single', 'profiles')).toHaveLength(1);

    // The first run fails (the network drops during it); the waiting caller starts a run of its own.
    remote.calls.length = 0;
    const select = remote.select.bind(remote);
    let drops = 1;
    vi.spyOn(remote, 'select').mockImplementation(async (table, query) => {
      if (table === 'income' && drops-- > 0) net.online = false;
      return select(table, query);
    });
    const reconnect = () => (net.online = true);
    window.addEventListener('syncComplete', reconnect);
    const answers = await Promise.all([sync.syncAllUserData('u1'), sync.syncAllUserData('u1')]);
    window.removeEventListener('syncComplete', reconnect);
    expect(answers).toEqual([false, true]);
    expect(remote.callsOf('single', 'profiles')).toHaveLength(2);
  });

  it('never answers one user with another user\'s run', async () => {
    const { sync, remote } = await setup('indexeddb');
    seedWorld(remote);
    remote.seed('profiles', { id: 'u2', email: 'zed@example.com', updated_at: T0 });
    await Promise.all([sync.syncAllUserData('u1'), sync.syncAllUserData('u2')]);
    expect(remote.callsOf('single', 'profiles').map((call) => call.id)).toEqual(['u1', 'u2']);
  });

  it.each([
    ['an ordinary backend error', { message: 'Internal Server Error', status: 500 }],
    ['a table the backend does not have (PGRST205)', { code: 'PGRST205', message: 'Could not find the table public.expenses in the schema cache' }],
  ])('goes on past %s on one table', async (_case, error) => {
    const { sync, remote, local } = await setup('indexeddb');
    seedWorld(remote);
    remote.fail({ operation: 'select', table: 'expenses', error });
    expect(await sync.syncAllUserData('u1')).toBe(true);
    expect(await local('expenses', 'e1')).toBeNull();
    expect(await local('tourvane_schedule_items', 's1')).not.toBeNull();
    expect(remote.callsOf('select', 'income')).toHaveLength(1);
  });

  it('reads 2500 tour rows in three pages, none twice', async () => {
    const { sync, remote, adapter } = await setup('indexeddb');
    seedWorld(remote);
    remote.seed('expenses', Array.from({ length: 2500 }, (_, i) => ({ id: `x${String(i).padStart(4, '0')}`, tour_id: i % 2 ? 't1' : 't2', updated_at: T0 })));
    expect(await sync.syncAllUserData('u1')).toBe(true);
    expect(remote.callsOf('select', 'expenses')).toHaveLength(3);
    expect(await adapter.count('expenses')).toBe(2502);
  });

  it('waits for a running synchronisation at most the given time, never throwing', async () => {
    const { sync, remote } = await setup('indexeddb');
    seedWorld(remote);
    await sync.waitForSync(10);
    expect(console.info).not.toHaveBeenCalledWith('[SyncEngine] Waiting for in-progress sync to complete...');

    remote.fail({ operation: 'single', table: 'profiles', error: new Error('never'), hang: true });
    void sync.syncAllUserData('u1');
    await sync.waitForSync(20);
    expect(sync.isSyncInProgress()).toBe(true);
    expect(console.warn).toHaveBeenCalledWith('[SyncEngine] Sync wait timed out after', 20, 'ms - proceeding anyway');
  });
});

describe.each<Kind>(['indexeddb', 'sqlite'])('incremental pulls over %s', (kind) => {
  it('picks up every version not seen here, versions compared as instants, rows sent late included', async () => {
    const { pull, remote, local, adapter } = await setup(kind);
    await adapter.setSyncMeta('budgets', { lastSyncedAt: '2026-02-01T00:00:00.000Z' });
    await adapter.bulkPut('budgets', [
      { id: 'same', name: 'Seen', updated_at: '2026-02-01T00:00:00.000Z', _lastSyncedUpdatedAt: '2026-02-01T00:00:00.000Z' },
      { id: 'newer', name: 'Before', updated_at: '2026-01-01T00:00:00.000Z', _lastSyncedUpdatedAt: '2026-01-01T00:00:00.000Z' },
    ]);
    remote.seed('budgets', [
      // The same instant as the local copy's version, written with an offset: nothing new, although it differs as text.
      { id: 'same', name: 'Seen', updated_at: '2026-02-01T01:00:00+01:00' },
      { id: 'newer', name: 'After', updated_at: '2026-02-01T00:30:00+00:00' },
      // Older than the last pull, but sent by another device only now.
      { id: 'older', name: 'Sent late', updated_at: '2026-01-31T23:59:59.999Z' },
    ]);
    await pull.pullSync('budgets');
    expect(await local('budgets', 'newer')).toMatchObject({ name: 'After', _lastSyncedUpdatedAt: '2026-02-01T00:30:00+00:00' });
    expect(await local('budgets', 'older')).toMatchObject({ name: 'Sent late' });
    expect(remote.callsOf('select', 'budgets').flatMap((call) => call.query?.within?.id ?? []).sort()).toEqual(['newer', 'older']);
    expect((await adapter.getSyncMeta('budgets'))?.lastSyncedAt).not.toBe('2026-02-01T00:00:00.000Z');
  }, 30000);

  it('then removes rows deleted on the server, keeping pending ones and skipping a missing table', async () => {
    const { pull, remote, local, adapter } = await setup(kind);
    const tours = Array.from({ length: 6 }, (_, i) => ({ id: `t${i}`, name: `Tour ${i}`, updated_at: T0 }));
    remote.seed('tours', tours);
    await adapter.bulkPut('tours', [...tours.map((t) => ({ ...t, _pendingSync: false })), { id: 'gone', updated_at: T0 }]);
    await adapter.put('tours', { id: 'mine', name: 'Not sent yet', _pendingSync: true });
    await pull.pullSync('tours');
    expect(await local('tours', 'gone')).toBeNull();
    expect(await local('tours', 'mine')).toMatchObject({ name: 'Not sent yet' });
    expect(await adapter.count('tours')).toBe(7);

    remote.failNext('select', { code: 'PGRST205', message: 'Could not find the table public.venues in the schema cache' });
    await pull.pullSync('venues');
    expect(console.warn).toHaveBeenCalledWith('[SyncEngine] Table venues does not exist in database, skipping pull sync');
    expect(await adapter.getSyncMeta('venues')).toBeNull();
  });
});

describe('permission data', () => {
  it('hydrates the permission tables in order, naming the ones that failed; nothing offline', async () => {
    const { remote, net, local } = await setup('indexeddb');
    const { syncPermissionData } = await import('./permissionData');
    remote.seed('artist_members', { id: 'am1', artist_id: 'a', updated_at: T0 });
    remote.fail({ operation: 'select', table: 'tour_members', error: { message: 'Internal Server Error', status: 500 } });
    expect(await syncPermissionData()).toEqual({
      success: ['artist_members', 'user_module_access', 'profiles', 'tours', 'artists'],
      failed: ['tour_members'],
    });
    expect(await local('artist_members', 'am1')).not.toBeNull();
    net.online = false;
    remote.calls.length = 0;
    expect(await syncPermissionData()).toEqual({ success: [], failed: [] });
    expect(remote.calls).toEqual([]);
  });
});
