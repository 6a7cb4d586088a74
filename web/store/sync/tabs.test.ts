// Two tabs of a plain browser on one account: two loads of the store over one browser database and one backend.
// One drains at a time, and each takes the other's confirmed writes as its own: an edit made in one tab while
// the other's write of the same record is on its way is never a conflict with it. With the platform's lock
// manager, with the lease a browser without one falls back to, and without the channel on which tabs tell
// each other what changed (the store itself must be enough).
import Dexie from 'dexie';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { entityTestbed } from '../testing/entityTestbed';
import { FakeRemote } from '../testing/fakeRemote';
import { installTabLockManager } from '../testing/tabLockManager';
import type { Row } from '../remote';

let backend = new FakeRemote();
const setup = entityTestbed(() => backend);
const SLOW = 30000;

const BASE = '2026-03-01T09:00:00.000Z';
const tour = { id: 't1', name: 'Spring run', status: 'planning', updated_at: BASE };

/**
 * Holds the next call of the backend's `operation` until `release` (an update before it is applied, a read
 * after it was read: its answer is then the row as it was); `arrived` settles once the call was made.
 */
function holdNext(remote: FakeRemote, operation: 'update' | 'select') {
  let release: () => void = () => undefined;
  let reached: () => void = () => undefined;
  const gate = new Promise<void>((resolve) => {
    release = resolve;
  });
  const arrived = new Promise<void>((resolve) => {
    reached = resolve;
  });
  const original = remote[operation].bind(remote) as (...args: unknown[]) => Promise<unknown>;
  let held = false;
  (remote as unknown as Record<string, unknown>)[operation] = async (...args: unknown[]) => {
    if (held) return original(...args);
    held = true;
    reached();
    const answer = operation === 'select' ? await original(...args) : null;
    await gate;
    return operation === 'select' ? answer : original(...args);
  };
  return { arrived, release };
}

async function twoTabs() {
  backend = new FakeRemote();
  backend.seed('tours', [tour]);
  const first = await setup('indexeddb');
  await first.local('tours').put({ ...tour, _lastSyncedUpdatedAt: BASE, _pendingSync: false });
  const second = await setup('indexeddb');
  return [first, second] as const;
}

const LOCKS = [
  { locks: 'the platform lock manager', install: () => installTabLockManager() },
  { locks: 'a lease in the browser database (no lock manager)', install: () => installTabLockManager(null) },
  {
    locks: 'the lock manager and no BroadcastChannel (tabs hear nothing of each other)',
    install: () => {
      installTabLockManager();
      vi.stubGlobal('BroadcastChannel', undefined);
    },
  },
];

describe.each(LOCKS)('two tabs over one browser store, with $locks', ({ install }) => {
  beforeEach(async () => {
    install();
    await Dexie.delete('tourvane-tab-leases');
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('sends an edit made in one tab while the other tab sends its own edit of the record after it, without a conflict', async () => {
    const [one, two] = await twoTabs();
    const held = holdNext(backend, 'update');

    const first = one.api.entities.Tour.update('t1', { name: 'Autumn run' });
    await held.arrived;
    const second = two.api.entities.Tour.update('t1', { status: 'confirmed' });
    held.release();
    await Promise.all([first, second]);
    await Promise.all([one.engine.processQueue(), two.engine.processQueue()]);

    expect(backend.row('tours', 't1')).toMatchObject({ name: 'Autumn run', status: 'confirmed' });
    expect(await one.engine.getConflictRecords()).toEqual([]);
    expect(await one.queue.getSyncQueueEntries()).toEqual([]);
    for (const tab of [one, two]) {
      expect(await tab.api.entities.Tour.get('t1')).toMatchObject({ name: 'Autumn run', status: 'confirmed' });
    }
    expect(await one.local('tours').get('t1')).toMatchObject({ _pendingSync: false });
  }, SLOW);

  it('drains the queue in one tab at a time: no write is sent twice', async () => {
    const [one, two] = await twoTabs();
    one.offlineMode();
    for (const name of ['A', 'B', 'C']) await one.api.entities.Tour.create({ name });
    one.onlineMode();

    await Promise.all([one.engine.processQueue(), two.engine.processQueue()]);

    const inserts = backend.calls.filter((call) => call.table === 'tours' && ['insert', 'insertMany', 'upsert'].includes(call.operation));
    const sent = inserts.flatMap((call) => call.records ?? (call.record ? [call.record] : [])).map((record: Row) => record.name);
    expect(sent.sort()).toEqual(['A', 'B', 'C']);
    expect(await one.queue.getSyncQueueEntries()).toEqual([]);
  }, SLOW);
});

describe('a tab told of the other tab\'s confirmed write', () => {
  beforeEach(() => {
    installTabLockManager();
  });

  it('never writes its own older read of the record over it', async () => {
    const [one, two] = await twoTabs();
    await two.api.entities.Tour.list();
    await two.api.settleBackgroundWork();
    const held = holdNext(backend, 'select');
    // Tab two's refresh reads the tour as it was, and its answer is held while tab one's edit is confirmed.
    await two.api.entities.Tour.list();
    await held.arrived;
    const heard = new Promise<void>((resolve) => {
      const listener = new BroadcastChannel('tourvane:indexeddb:tourvane');
      listener.onmessage = (event: MessageEvent) => {
        if ((event.data as { kind?: string }).kind !== 'confirmed') return;
        listener.close();
        resolve();
      };
    });
    const saved = await one.api.entities.Tour.update('t1', { name: 'Autumn run' });
    await heard;
    await new Promise((resolve) => setTimeout(resolve, 0));
    held.release();
    await two.api.settleBackgroundWork();

    for (const tab of [one, two]) expect(await tab.api.entities.Tour.get('t1')).toMatchObject({ name: 'Autumn run', updated_at: saved.updated_at });
    expect(await two.local('tours').get('t1')).toMatchObject({ name: 'Autumn run', _pendingSync: false });
  }, SLOW);
});
