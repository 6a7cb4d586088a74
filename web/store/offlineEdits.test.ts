// Edits made on the road, the way a user makes them: offline, right after reconnecting, and online while the
// backend is slow. None may be lost, reverted or turned into a conflict with the user's own earlier edit. Both
// stores: the browser store and a real SQLite file.
import { describe, expect, it, vi } from 'vitest';
import { SERVER_CHANGED_AGAIN } from './sync/conflicts';
import { entityTestbed, STORE_KINDS } from './testing/entityTestbed';

const setup = entityTestbed();
// A real SQLite file through its command-line program: slow on a busy machine.
const SLOW = 30000;

const BASE = '2026-03-01T09:00:00.000Z';
const BOB = '2026-03-01T09:30:00.000Z';
const CAROL = '2026-03-01T09:45:00.000Z';
const tour = { id: 't1', name: 'Spring run', status: 'planning', updated_at: BASE };

type Bed = Awaited<ReturnType<typeof withSyncedTour>>;

async function withSyncedTour(kind: (typeof STORE_KINDS)[number]) {
  const bed = await setup(kind);
  bed.remote.seed('tours', [tour]);
  await bed.local('tours').put({ ...tour, _lastSyncedUpdatedAt: BASE, _pendingSync: false });
  return bed;
}

describe.each(STORE_KINDS)('offline edits over %s', (kind) => {
  it.each([
    {
      title: 'replays two offline edits of one record as its latest state, with no conflict against the first',
      start: withSyncedTour,
      write: async (bed: Bed) => {
        bed.offlineMode();
        await bed.api.entities.Tour.update('t1', { name: 'Autumn run' });
        const answer = await bed.api.entities.Tour.update('t1', { status: 'confirmed' });
        bed.onlineMode();
        return answer;
      },
      expected: { name: 'Autumn run', status: 'confirmed' },
    },
    {
      title: 'sends an offline edit followed by an online one without a conflict, the newer edit last',
      start: withSyncedTour,
      write: async (bed: Bed) => {
        bed.offlineMode();
        await bed.api.entities.Tour.update('t1', { name: 'Autumn run' });
        bed.onlineMode();
        return bed.api.entities.Tour.update('t1', { status: 'confirmed' });
      },
      expected: { name: 'Autumn run', status: 'confirmed' },
    },
    {
      title: 'puts an edit made right after reconnecting behind the queued create of its record',
      start: setup,
      write: async (bed: Bed) => {
        bed.offlineMode();
        const created = await bed.api.entities.Tour.create({ name: 'Made offline' });
        bed.onlineMode();
        return bed.api.entities.Tour.update(created.id, { name: 'Renamed online' });
      },
      expected: { name: 'Renamed online' },
    },
  ].map((run) => [run.title, run] as const))('%s', async (_title, { start, write, expected }) => {
    const bed = await start(kind);
    const answer = await write(bed);
    await bed.engine.processQueue();
    await bed.pull.pullSync('tours');

    expect(answer).toMatchObject(expected);
    expect(bed.remote.row('tours', answer.id)).toMatchObject({ ...expected, updated_at: answer.updated_at });
    expect(await bed.local('tours').get(answer.id)).toMatchObject({ ...expected, _pendingSync: false });
    expect(await bed.engine.getConflictRecords()).toEqual([]);
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  }, SLOW);

  it('never makes a record deleted right after reconnecting come back from its queued create', async () => {
    const bed = await setup(kind);
    bed.offlineMode();
    const created = await bed.api.entities.Tour.create({ name: 'Made offline' });
    bed.onlineMode();
    await bed.api.entities.Tour.delete(created.id);
    await bed.engine.processQueue();

    expect(bed.remote.row('tours', created.id)).toBeNull();
    expect(await bed.api.entities.Tour.list()).toEqual([]);
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  }, SLOW);

  it('keeps an online edit pending and queued until the backend confirms it, through a pull meanwhile', async () => {
    const bed = await withSyncedTour(kind);
    let reached: () => void = () => undefined;
    const sent = new Promise<void>((resolve) => {
      reached = resolve;
    });
    const update = bed.remote.update.bind(bed.remote);
    bed.remote.update = (table, id, changes) => {
      reached();
      return update(table, id, changes);
    };
    bed.remote.fail({ operation: 'update', table: 'tours', error: new Error('never answered'), hang: true });

    void bed.api.entities.Tour.update('t1', { name: 'Autumn run' });
    await sent;
    expect(await bed.local('tours').get('t1')).toMatchObject({ name: 'Autumn run', _pendingSync: true });
    expect(await bed.queue.getSyncQueueEntries()).toEqual([expect.objectContaining({ operation: 'update', recordId: 't1' })]);

    await bed.pull.pullSync('tours');
    expect(await bed.local('tours').get('t1')).toMatchObject({ name: 'Autumn run', _pendingSync: true });
  }, SLOW);

  it('never lets a refresh read before an online edit was confirmed bring back the older version', async () => {
    const bed = await withSyncedTour(kind);
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    const select = bed.remote.select.bind(bed.remote);
    bed.remote.select = async (table, query) => {
      const answer = await select(table, query);
      await gate;
      return answer;
    };
    await bed.api.entities.Tour.list();
    const saved = await bed.api.entities.Tour.update('t1', { name: 'Autumn run' });
    release();
    await bed.api.settleBackgroundWork();
    expect(await bed.local('tours').get('t1')).toMatchObject({ name: 'Autumn run', updated_at: saved.updated_at, _pendingSync: false });
  }, SLOW);

  // A change made on another device lands at the worst moment of a queued edit's way to the backend: after the
  // drain read the row for its conflict check, or after the user was shown a conflict and chose "keep mine".
  const MOMENTS = [
    {
      moment: 'between the conflict check and the write',
      mine: 'Autumn run',
      async send(bed: Bed, land: () => void): Promise<void> {
        const read = bed.remote.maybeSingle.bind(bed.remote);
        let landed = false;
        bed.remote.maybeSingle = async (table: string, id: string) => {
          const answer = await read(table, id);
          if (!landed) land();
          landed = true;
          return answer;
        };
        bed.onlineMode();
        await bed.engine.processQueue();
      },
      /** How the sending ends when an edit landed: the drain shows it as a conflict. */
      afterEdit: (sent: Promise<void>) => expect(sent).resolves.toBeUndefined(),
    },
    {
      moment: 'after the conflict was shown, under "keep mine"',
      mine: 'Mine',
      async send(bed: Bed, land: () => void): Promise<void> {
        bed.remote.seed('tours', [{ ...tour, name: "Bob's", updated_at: BOB }]);
        bed.onlineMode();
        await bed.engine.processQueue();
        const [conflict] = await bed.engine.getConflictRecords();
        land();
        await bed.engine.resolveConflict(Number(conflict.id), 'local');
      },
      /** "Keep mine" is refused and the conflict is shown again, with the newer server version. */
      afterEdit: (sent: Promise<void>) => expect(sent).rejects.toThrow(SERVER_CHANGED_AGAIN),
    },
  ];
  const LANDINGS = [
    {
      landing: 'an edit from another device',
      land: (bed: Bed) => bed.remote.seed('tours', [{ ...tour, name: "Carol's", updated_at: CAROL }]),
      ends: (sent: Promise<void>, moment: (typeof MOMENTS)[number]) => moment.afterEdit(sent),
      check: async (bed: Bed, mine: string) => {
        expect(bed.remote.row('tours', 't1')).toMatchObject({ name: "Carol's", updated_at: CAROL });
        expect(await bed.engine.getConflictRecords()).toEqual([
          expect.objectContaining({ recordId: 't1', localVersion: expect.objectContaining({ name: mine }), serverVersion: expect.objectContaining({ name: "Carol's" }) }),
        ]);
        expect((await bed.queue.getSyncQueueEntries()).map((entry) => entry.status)).toEqual(['conflicted']);
      },
    },
    {
      landing: 'a delete from another device',
      land: (bed: Bed) => bed.remote.rows('tours').delete('t1'),
      /** The delete wins: sending ends quietly. */
      ends: (sent: Promise<void>) => expect(sent).resolves.toBeUndefined(),
      check: async (bed: Bed) => {
        expect(bed.remote.row('tours', 't1')).toBeNull();
        expect(await bed.local('tours').get('t1')).toBeFalsy();
        expect(await bed.engine.getConflictRecords()).toEqual([]);
        expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
      },
    },
  ];

  it.each(MOMENTS.flatMap((moment) => LANDINGS.map((landing) => [`${landing.landing} that lands ${moment.moment}`, moment, landing] as const)))(
    'never writes over %s',
    async (_title, moment, { land, ends, check }) => {
      const bed = await withSyncedTour(kind);
      bed.offlineMode();
      await bed.api.entities.Tour.update('t1', { name: moment.mine });

      await ends(moment.send(bed, () => land(bed)), moment);
      await check(bed, moment.mine);
    },
    SLOW,
  );

  it('keeps one conflict record per record when failed and conflicted items are retried', async () => {
    const bed = await withSyncedTour(kind);
    bed.offlineMode();
    await bed.api.entities.Tour.update('t1', { name: 'Mine' });
    bed.remote.seed('tours', [{ ...tour, name: "Bob's", updated_at: BOB }]);
    bed.onlineMode();
    await bed.engine.processQueue();
    expect(await bed.engine.getConflictRecords()).toHaveLength(1);

    await bed.engine.retryFailedItems();
    // The retried entry is replayed (and found in conflict again) before it leaves the pending state.
    await vi.waitFor(async () => expect((await bed.queue.getSyncQueueEntries()).map((entry) => entry.status)).toEqual(['conflicted']));
    expect(await bed.engine.getConflictRecords()).toEqual([expect.objectContaining({ recordId: 't1', localVersion: expect.objectContaining({ name: 'Mine' }) })]);
    expect(bed.engine.getSyncStatus()).toMatchObject({ conflicts: 1 });
  }, SLOW);

  it('keeps fields the backend has no column for on this device, pending, and names them in the status', async () => {
    const bed = await setup(kind);
    bed.remote.knownColumns('tasks', ['id', 'status', 'created_at', 'updated_at']);
    const task = await bed.api.entities.Task.create({ title: 'Book the ferry', notes: 'Before noon', status: 'open' });
    await bed.pull.pullSync('tasks');
    await bed.api.settleBackgroundWork();

    expect(bed.remote.row('tasks', task.id)).toEqual({ id: task.id, status: 'open', created_at: task.created_at, updated_at: task.updated_at });
    expect(await bed.local('tasks').get(task.id)).toMatchObject({ title: 'Book the ferry', notes: 'Before noon', _pendingSync: true });
    expect(await bed.api.entities.Task.list()).toEqual([expect.objectContaining({ title: 'Book the ferry', notes: 'Before noon' })]);
    const named = 'The server has no columns "title", "notes" in tasks; kept on this device only, not synced';
    expect(bed.engine.getSyncStatus()).toMatchObject({ failed: 1, lastError: named });
    expect(console.error).toHaveBeenCalledWith('[SyncEngine] ' + named);
  }, SLOW);
});
