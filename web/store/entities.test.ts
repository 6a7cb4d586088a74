// The entity interface offline and online, over both stores (IndexedDB in a browser, a real SQLite file on the
// desktop), with an in-memory backend behind the store's backend port.
import { describe, expect, it, vi } from 'vitest';
import { entityTestbed, STORE_KINDS } from './testing/entityTestbed';

const setup = entityTestbed();

const ISO = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

describe.each(STORE_KINDS)('entity interface over %s', (kind) => {
  describe('reads', () => {
    it('lists with filter, order and limit, and ignores the older positional style', async () => {
      const { api, local, offlineMode } = await setup(kind);
      offlineMode();
      await local('tour_dates').bulkPut([
        { id: 'a', tour_id: 't', date: '2026-05-01' },
        { id: 'b', tour_id: 't', date: '2026-05-03' },
        { id: 'c', tour_id: 't', date: '2026-05-02' },
        { id: 'd', tour_id: 'u', date: '2026-05-09' },
      ]);
      const ids = (rows: Array<{ id: string }>) => rows.map((r) => r.id);
      expect(ids(await api.entities.TourvaneTourDate.list({ filter: { tour_id: 't' }, order: 'date:desc', limit: 2 }))).toEqual(['b', 'c']);
      expect(ids(await api.entities.Venue.list({ order: 'date' }))).toEqual(['a', 'c', 'b', 'd']);
      expect(ids(await api.entities.Venue.list('-created_date', 500)).sort()).toEqual(['a', 'b', 'c', 'd']);
      await api.entities.Venue.delete('d');
      expect(ids(await api.entities.Venue.list())).not.toContain('d');
    });

    it('hydrates an empty table from the backend on first read, once', async () => {
      const { api, remote } = await setup(kind);
      remote.seed('tours', [{ id: 't1', name: 'One', updated_at: '2026-01-01T00:00:00.000Z' }]);
      expect(await api.entities.Tour.list()).toEqual([expect.objectContaining({ id: 't1', name: 'One', _lastSyncedUpdatedAt: '2026-01-01T00:00:00.000Z' })]);
      await api.settleBackgroundWork();
      await api.entities.Tour.list();
      await api.settleBackgroundWork();
      // One full pull; later reads refresh in the background only.
      expect(remote.callsOf('select', 'tours').filter((c) => !c.query?.equals)).toHaveLength(1);
    });

    it('matches null as null-or-absent locally and asks the backend with IS NULL', async () => {
      const { api, local, remote } = await setup(kind);
      await local('tourvane_notes').bulkPut([
        { id: 'n1', tour_id: 't', venue_id: null },
        { id: 'n2', tour_id: 't' },
        { id: 'n3', tour_id: 't', venue_id: 'v' },
      ]);
      const rows = await api.entities.TourvaneNote.filter({ tour_id: 't', venue_id: null });
      expect(rows.map((r) => r.id).sort()).toEqual(['n1', 'n2']);
      expect(remote.callsOf('select', 'tourvane_notes').at(-1)?.query?.equals).toEqual({ tour_id: 't', venue_id: null });
    });

    it('merges a show-date keyed read: local pending edits win, local pending creates are appended', async () => {
      const { api, local, remote } = await setup(kind);
      const server = [
        { id: 's1', tour_id: 't', venue_id: 'v', title: 'Doors', updated_at: '2026-01-01T00:00:00.000Z' },
        { id: 's2', tour_id: 't', venue_id: 'v', title: 'Soundcheck', updated_at: '2026-01-01T00:00:00.000Z' },
      ];
      remote.seed('tourvane_schedule_items', server);
      await local('tourvane_schedule_items').bulkPut([
        { ...server[0], title: 'Doors (moved)', updated_at: '2026-01-02T00:00:00.000Z', _lastSyncedUpdatedAt: '2026-01-01T00:00:00.000Z' },
        { id: 'new', tour_id: 't', venue_id: 'v', title: 'Curfew', _pendingSync: true },
        { id: 'gone', tour_id: 't', venue_id: 'v', title: 'Stale' },
      ]);
      const rows = await api.entities.TourvaneScheduleItem.filter({ tour_id: 't', venue_id: 'v' });
      expect(rows.map((r) => [r.id, r.title])).toEqual([
        ['s1', 'Doors (moved)'],
        ['s2', 'Soundcheck'],
        ['new', 'Curfew'],
      ]);
      expect(await local('tourvane_schedule_items').get('s2')).toMatchObject({ _lastSyncedUpdatedAt: '2026-01-01T00:00:00.000Z' });
      expect(await local('tourvane_schedule_items').get('gone')).not.toBeNull();
    });

    it.each([
      { name: 'no other local row on the old show date', others: [] },
      { name: 'other local rows on the old show date', others: [{ id: 's2', tour_id: 't', venue_id: 'v', updated_at: '2026-01-01T00:00:00.000Z' }] },
    ])('keeps a row moved to another show date out of the old one, unsent move intact ($name)', async ({ others }) => {
      const { api, local, remote } = await setup(kind);
      const before = { id: 's1', tour_id: 't', venue_id: 'v', title: 'Doors', updated_at: '2026-01-01T00:00:00.000Z' };
      remote.seed('tourvane_schedule_items', [before, ...others]);
      const moved = { ...before, venue_id: 'w', updated_at: '2026-01-02T00:00:00.000Z', _pendingSync: true, _lastSyncedUpdatedAt: before.updated_at };
      await local('tourvane_schedule_items').bulkPut([moved, ...others]);

      const rows = await api.entities.TourvaneScheduleItem.filter({ tour_id: 't', venue_id: 'v' });
      expect(rows.map((r) => r.id)).toEqual(others.map((r) => r.id));
      expect(await local('tourvane_schedule_items').get('s1')).toMatchObject({ venue_id: 'w', _pendingSync: true });
      expect((await api.entities.TourvaneScheduleItem.filter({ tour_id: 't', venue_id: 'w' })).map((r) => r.id)).toEqual(['s1']);
    });

    describe('fresh reads (what others changed)', () => {
      const at = '2026-01-01T00:00:00.000Z';
      const seedInvitations = async (ctx: Awaited<ReturnType<typeof setup>>) => {
        ctx.remote.seed('invitations', [
          { id: 'i1', invited_email: 'Ann@Example.com', status: 'accepted', updated_at: at },
          { id: 'i2', invited_email: 'ann@example.com', status: 'pending', updated_at: at },
          { id: 'i3', invited_email: 'bob@example.com', status: 'pending', updated_at: at },
        ]);
        // The device still holds i1 as pending (answered elsewhere since), its own unsent edit of i2, a create
        // not sent yet and a deletion waiting in the queue.
        await ctx.local('invitations').bulkPut([
          { id: 'i1', invited_email: 'Ann@Example.com', status: 'pending', updated_at: at, _lastSyncedUpdatedAt: at },
          { id: 'i2', invited_email: 'ann@example.com', status: 'pending', note: 'mine', updated_at: '2026-01-02T00:00:00.000Z', _lastSyncedUpdatedAt: at },
          { id: 'i4', invited_email: 'ANN@example.com', status: 'pending', updated_at: at, _pendingSync: true },
        ]);
      };

      it('answers the backend online, keeping unsent edits and creates; addresses match without case', async () => {
        const ctx = await setup(kind);
        await seedInvitations(ctx);
        const rows = await ctx.api.entities.TeamInvite.filter({ invited_email: 'ann@example.COM', status: 'pending' }, { fresh: true });
        expect(rows.map((r) => [r.id, r.note ?? null])).toEqual([
          ['i2', 'mine'],
          ['i4', null],
        ]);
        expect(ctx.remote.callsOf('select', 'invitations').at(-1)?.query).toMatchObject({
          equals: { status: 'pending' },
          equalsIgnoringCase: { invited_email: 'ann@example.COM' },
        });
      });

      it('lists freshly too, without a record whose deletion waits in the queue', async () => {
        const ctx = await setup(kind);
        await seedInvitations(ctx);
        ctx.net.session = false;
        await ctx.api.entities.TeamInvite.delete('i3');
        ctx.net.session = true;
        const ids = (await ctx.api.entities.TeamInvite.list({ fresh: true })).map((r) => r.id);
        expect(ids).toEqual(['i1', 'i2', 'i4']);
        // The device learnt the answer given elsewhere.
        expect(await ctx.local('invitations').get('i1')).toMatchObject({ status: 'accepted' });
      });

      it.each([
        ['offline', (ctx: Awaited<ReturnType<typeof setup>>) => ctx.offlineMode()],
        ['when the backend fails', (ctx: Awaited<ReturnType<typeof setup>>) => ctx.remote.failNext('select', { message: 'down' })],
      ])('answers the device %s', async (_when, arrange) => {
        const ctx = await setup(kind);
        await seedInvitations(ctx);
        arrange(ctx);
        const rows = await ctx.api.entities.TeamInvite.filter({ invited_email: 'ann@example.com', status: 'pending' }, { fresh: true });
        expect(rows.map((r) => r.id).sort()).toEqual(['i1', 'i2', 'i4']);
      });
    });

    it('does not bring back a record deleted here while its deletion waits in the queue', async () => {
      const { api, local, remote, net } = await setup(kind);
      const row = { id: 's1', tour_id: 't', venue_id: 'v', updated_at: '2026-01-01T00:00:00.000Z' };
      remote.seed('tourvane_schedule_items', [row, { ...row, id: 's2' }]);
      await local('tourvane_schedule_items').bulkPut([row, { ...row, id: 's2' }]);
      net.session = false;
      await api.entities.TourvaneScheduleItem.delete('s1');
      net.session = true;
      const rows = await api.entities.TourvaneScheduleItem.filter({ venue_id: 'v' });
      expect(rows.map((r) => r.id)).toEqual(['s2']);
      expect(await local('tourvane_schedule_items').get('s1')).toBeNull();
    });

    it('keeps a record deleted while a background refresh of its table was under way', async () => {
      const { api, local, remote } = await setup(kind);
      const row = { id: 'x', name: 'A', updated_at: '2026-01-01T00:00:00.000Z' };
      remote.seed('artists', [row]);
      await local('artists').put(row);
      let release = () => {};
      const gate = new Promise<void>((resolve) => (release = resolve));
      const select = remote.select.bind(remote);
      remote.select = async (table, query) => {
        const answer = await select(table, query);
        await gate;
        return answer;
      };
      await api.entities.Artist.list();
      await api.entities.Artist.delete('x');
      release();
      await api.settleBackgroundWork();
      expect(await local('artists').get('x')).toBeNull();
    });

    it('recovers a show-date keyed read offline by reading the store again', async () => {
      const { api, offlineMode } = await setup(kind);
      offlineMode();
      expect(await api.entities.GuestListEntry.filter({ venue_id: 'v' })).toEqual([]);
      expect(console.warn).toHaveBeenCalledWith('[OfflineDB] guest_list_entries has 0 records offline — sync may not have completed');
    });

    it('answers get from the local store, null offline when missing, PGRST116 online when missing', async () => {
      const { api, local, net, remote } = await setup(kind);
      await local('artists').put({ id: 'a', name: 'Local' });
      expect(await api.entities.Artist.get('a')).toMatchObject({ name: 'Local' });
      await expect(api.entities.Artist.get('nowhere')).rejects.toMatchObject({ code: 'PGRST116' });
      remote.seed('artists', [{ id: 'b', name: 'Remote', updated_at: '2026-01-01T00:00:00.000Z' }]);
      expect(await api.entities.Artist.get('b')).toMatchObject({ name: 'Remote' });
      expect(await local('artists').get('b')).toMatchObject({ name: 'Remote' });
      net.online = false;
      expect(await api.entities.Artist.get('nowhere')).toBeNull();
    });
  });

  describe('writes', () => {
    it('creates offline at once with a new id, pending locally, one queued create', async () => {
      const { api, local, queue, offlineMode } = await setup(kind);
      offlineMode();
      const created = await api.entities.Tour.create({ name: 'Autumn', artist_name: 'Band' });
      expect(created).toEqual({ id: expect.any(String), name: 'Autumn', artist_name: 'Band', created_at: expect.stringMatching(ISO), updated_at: expect.stringMatching(ISO) });
      expect(await local('tours').get(created.id)).toMatchObject({ _pendingSync: true });
      const entries = await queue.getSyncQueueEntries();
      expect(entries).toEqual([expect.objectContaining({ tableName: 'tours', operation: 'create', recordId: created.id, status: 'pending', retryCount: 0, lastKnownServerUpdatedAt: null })]);
      expect(entries[0].data).toMatchObject({ name: 'Autumn', _pendingSync: true });
    });

    it('creates online straight on the backend without local-only fields and marks the copy synced', async () => {
      const { api, local, queue, remote } = await setup(kind);
      const created = await api.entities.Tour.create({ id: 'given', name: 'Summer', created_at: '2025-12-01T00:00:00.000Z' });
      expect(created.created_at).toBe('2025-12-01T00:00:00.000Z');
      expect(remote.rows('tours').get('given')).toEqual({ id: 'given', name: 'Summer', created_at: '2025-12-01T00:00:00.000Z', updated_at: created.updated_at });
      expect(await local('tours').get('given')).toMatchObject({ _pendingSync: false, _lastSyncedUpdatedAt: created.updated_at });
      expect(await queue.getSyncQueueEntries()).toEqual([]);
    });

    it.each([
      ['a duplicate key upserts and ends synced', { code: '23505', message: 'duplicate key' }, 0],
      ['any other failure queues the create', { message: 'Internal Server Error', status: 500 }, 1],
    ])('on an online create, %s', async (_case, error, queued) => {
      const { api, local, queue, remote } = await setup(kind);
      remote.failNext('insert', error);
      const created = await api.entities.Expense.create({ amount: 12 });
      expect(await queue.getSyncQueueEntries()).toHaveLength(queued);
      expect((await local('expenses').get(created.id))?._pendingSync).toBe(queued === 1);
      expect(remote.rows('expenses').has(created.id)).toBe(queued === 0);
    });

    it('keeps a record refused for a missing parent, offline made, with the reason; online, answers the refusal and keeps nothing', async () => {
      const { api, local, queue, remote, engine, offlineMode, onlineMode } = await setup(kind);
      remote.foreignKey('tours', 'artist_id', 'artists');
      offlineMode();
      const offline = await api.entities.Tour.create({ name: 'Orphan', artist_id: 'a-gone' });
      onlineMode();
      await engine.processQueue();
      expect(await local('tours').get(offline.id)).toMatchObject({ name: 'Orphan', _pendingSync: true, _syncRefusal: expect.stringContaining('foreign key') });
      expect(await queue.getSyncQueueEntries()).toMatchObject([{ recordId: offline.id, status: 'failed', lastError: expect.stringContaining('foreign key') }]);

      await expect(api.entities.Tour.create({ id: 'online', name: 'Orphan too', artist_id: 'a-gone' })).rejects.toThrow('foreign key');
      expect(await local('tours').get('online')).toBeNull();
      expect(remote.row('tours', 'online')).toBeNull();
      expect(await queue.getSyncQueueEntries()).toHaveLength(1);
    });

    it('queues writes while reachable but without a valid session', async () => {
      const { api, queue, net, remote } = await setup(kind);
      net.session = false;
      await api.entities.Tour.create({ name: 'x' });
      expect(remote.callsOf('insert')).toEqual([]);
      expect(await queue.getSyncQueueEntries()).toHaveLength(1);
    });

    it('bulk-creates through the queue only, with one shared time, and ignores an empty list', async () => {
      const { api, queue, remote } = await setup(kind);
      expect(await api.entities.TourvaneContact.bulkCreate([])).toEqual([]);
      expect(await queue.getSyncQueueEntries()).toEqual([]);
      const created = await api.entities.TourvaneContact.bulkCreate([{ name: 'A' }, { name: 'B' }, { name: 'C' }]);
      expect(created.map((r) => r.name)).toEqual(['A', 'B', 'C']);
      expect(new Set(created.map((r) => r.updated_at)).size).toBe(1);
      expect((await queue.getSyncQueueEntries()).map((e) => [e.operation, e.recordId])).toEqual(created.map((r) => ['create', r.id]));
      expect(remote.callsOf('insert')).toEqual([]);
    });

    it('sends records bulk-created online together: one request for the twelve, none of them alone', async () => {
      const { api, queue, remote, engine } = await setup(kind);
      queue.setQueueDrainer(engine.processQueue);
      const created = await api.entities.RiderChannel.bulkCreate(
        Array.from({ length: 12 }, (_, index) => ({ rider_pack_id: 'p1', channel_number: 11 + index, source_name: 'Ch ' + (11 + index) })),
      );
      await vi.waitFor(async () => expect(await queue.getSyncQueueEntries()).toEqual([]));
      expect(remote.callsOf('insertMany', 'rider_channels').map((call) => call.ids)).toEqual([created.map((record) => record.id)]);
      expect(remote.callsOf('insert')).toEqual([]);
      queue.setQueueDrainer(null);
    });

    it('updates a record not in the local store with only the changes, id and updated_at', async () => {
      const { api, local, queue, offlineMode } = await setup(kind);
      offlineMode();
      const merged = await api.entities.TourvaneNote.update('n', { body: 'hi' });
      expect(merged).toEqual({ id: 'n', body: 'hi', updated_at: expect.stringMatching(ISO) });
      expect(await local('tourvane_notes').get('n')).toMatchObject({ body: 'hi', _pendingSync: true });
      expect(await queue.getSyncQueueEntries()).toEqual([expect.objectContaining({ operation: 'update', recordId: 'n', lastKnownServerUpdatedAt: null })]);
    });

    it('updates online with the whole merged record; offline queues it based on the last server version', async () => {
      const { api, local, queue, remote, net } = await setup(kind);
      const server = { id: 't', name: 'Old', status: 'planning', updated_at: '2026-01-01T00:00:00.000Z' };
      remote.seed('tours', [server]);
      await local('tours').put({ ...server, _lastSyncedUpdatedAt: server.updated_at });

      const online = await api.entities.Tour.update('t', { name: 'New' });
      expect(remote.rows('tours').get('t')).toEqual({ id: 't', name: 'New', status: 'planning', updated_at: online.updated_at });
      expect(await local('tours').get('t')).toMatchObject({ _pendingSync: false, _lastSyncedUpdatedAt: online.updated_at });

      net.reachable = false;
      await api.entities.Tour.update('t', { status: 'active' });
      expect(await queue.getSyncQueueEntries()).toEqual([
        expect.objectContaining({ operation: 'update', lastKnownServerUpdatedAt: online.updated_at, data: expect.objectContaining({ name: 'New', status: 'active' }) }),
      ]);
    });

    it('queues an online update the backend refuses', async () => {
      const { api, local, queue, remote } = await setup(kind);
      await local('budgets').put({ id: 'b', tour_id: 't' });
      remote.seed('budgets', [{ id: 'b', tour_id: 't' }]);
      remote.failNext('update', { message: 'Network timeout' });
      await api.entities.BudgetScenario.update('b', { name: 'Plan B' });
      expect(await local('budgets').get('b')).toMatchObject({ _pendingSync: true, name: 'Plan B' });
      expect(await queue.getSyncQueueEntries()).toHaveLength(1);
    });

    it('deletes online on the backend and locally; offline it queues a delete with no data', async () => {
      const { api, local, queue, remote, net } = await setup(kind);
      remote.seed('artists', [{ id: 'a' }, { id: 'b' }]);
      await local('artists').bulkPut([{ id: 'a' }, { id: 'b' }]);
      await api.entities.Artist.delete('a');
      expect(remote.rows('artists').has('a')).toBe(false);
      expect(await local('artists').get('a')).toBeNull();
      net.online = false;
      net.reachable = false;
      await api.entities.Artist.delete('b');
      expect(await queue.getSyncQueueEntries()).toEqual([expect.objectContaining({ operation: 'delete', recordId: 'b', data: null })]);
      expect(await api.entities.Artist.list()).toEqual([]);
    });
  });

  it('applies realtime changes locally before the callback, a DELETE even over a pending edit', async () => {
    const { api, local, remote } = await setup(kind);
    await local('artist_members').put({ id: 'm', role: 'viewer', _pendingSync: true });
    const seen: string[] = [];
    api.entities.ArtistMember.subscribe((change) => seen.push(change.eventType));
    remote.emit('artist_members', { eventType: 'DELETE', old: { id: 'm' }, new: {} });
    remote.emit('artist_members', { eventType: 'INSERT', old: {}, new: { id: 'n', role: 'admin', updated_at: '2026-01-01T00:00:00.000Z' } });
    await api.settleBackgroundWork();
    expect(seen).toEqual(['DELETE', 'INSERT']);
    expect(await local('artist_members').get('m')).toBeNull();
    expect(await local('artist_members').get('n')).toMatchObject({ role: 'admin' });
  });

  it('clears one show date from the day-sheet tables, keeping unsent edits, and forgets their pulls', async () => {
    const { api, local, offline } = await setup(kind);
    await local('tourvane_notes').bulkPut([
      { id: '1', tour_id: 't', venue_id: 'v' },
      { id: '2', tour_id: 't', venue_id: 'v', _pendingSync: true },
      { id: '3', tour_id: 't', venue_id: 'w' },
    ]);
    const adapter = await offline.activeAdapter();
    await adapter.setSyncMeta('tourvane_notes', { lastSyncedAt: '2026-01-01T00:00:00.000Z' });
    await api.clearTableCacheForVenue('t', 'v');
    expect((await local('tourvane_notes').toArray()).map((r) => r.id).sort()).toEqual(['2', '3']);
    expect(await adapter.getSyncMeta('tourvane_notes')).toBeNull();
  });

  it('pulls the three permission tables in full when online, and nothing offline', async () => {
    const { api, remote, local, net } = await setup(kind);
    remote.seed('tour_members', [{ id: 'tm', tour_id: 't', user_id: 'u', tour_role: 'viewer' }]);
    remote.seed('artist_members', [{ id: 'am', artist_id: 'a', role: 'admin' }]);
    remote.seed('user_module_access', [{ id: 'uma', artist_member_id: 'am', module: 'merch' }]);
    net.online = false;
    await api.hydratePermissionTables();
    expect(remote.calls).toEqual([]);
    net.online = true;
    await api.hydratePermissionTables();
    expect(remote.callsOf('select').map((c) => c.table)).toEqual(['tour_members', 'artist_members', 'user_module_access']);
    expect(await local('user_module_access').get('uma')).toMatchObject({ module: 'merch' });
  });

  it('forces a full synchronisation for the signed-in user only', async () => {
    const { api, remote, fullSync, pull } = await setup(kind);
    remote.userId = null;
    expect(await api.forceFullSync()).toBe(false);
    remote.userId = 'u1';
    const runner = vi.fn(async () => true);
    fullSync.registerFullSync(runner);
    expect(await api.forceFullSync()).toBe(true);
    expect(runner).toHaveBeenCalledWith('u1');
    expect(window.localStorage.getItem('last_full_sync_u1')).toMatch(/^\d+$/);
    expect(await pull.hasCompletedInitialSync()).toBe(true);
  });
});

describe('entity map', () => {
  it('has 91 names over 90 tables, every table in the local schema', async () => {
    const { ENTITY_DECLARATIONS, declaredFieldsByTable } = await import('./entityMap');
    const { TABLE_SCHEMAS } = await import('./schema');
    expect(Object.keys(ENTITY_DECLARATIONS)).toHaveLength(91);
    const tables = Object.keys(declaredFieldsByTable());
    expect(tables).toHaveLength(90);
    for (const table of tables) expect(TABLE_SCHEMAS).toHaveProperty(table);
    expect(ENTITY_DECLARATIONS.Venue.table).toBe(ENTITY_DECLARATIONS.TourvaneTourDate.table);
  });
});
