import { describe, expect, it } from 'vitest';
import type { Row } from '../remote';
import { getConflictRecords, resolveConflict, settleSpuriousConflict } from './conflicts';
import { processQueue } from './processQueue';
import { getSyncStatus } from './syncStatus';
import { harnessForEachTest } from './testing/engineHarness';
import { instantOf } from './instants';

const { harness: h } = harnessForEachTest();

const BASE = '2026-03-01T09:00:00.000Z';
const BOB_AT = '2026-03-01T09:30:00.000Z';
const mine: Row = { id: 't1', name: 'Mine', city: 'Leeds', updated_at: '2026-03-01T09:10:00.000Z', _lastSyncedUpdatedAt: BASE, _pendingSync: true };
const theirs: Row = { id: 't1', name: 'Theirs', city: 'Leeds', updated_at: BOB_AT };

/** A real conflict found by a drain: the local edit was based on BASE, Bob saved at BOB_AT. */
async function conflictFound(): Promise<number> {
  h.fake.seed('tours', theirs);
  await h.putLocal('tours', mine);
  await h.queue({ tableName: 'tours', recordId: 't1', operation: 'update', data: mine });
  await processQueue();
  const [conflict] = await h.conflicts();
  return Number(conflict.id);
}


describe('resolveConflict', () => {
  it('"keep mine" writes my version to the backend as a new edit and settles the conflict', async () => {
    const id = await conflictFound();
    const before = Date.now();
    await resolveConflict(id, 'local');

    const server = h.fake.row('tours', 't1');
    expect(server).toMatchObject({ name: 'Mine' });
    expect(server).not.toHaveProperty('_pendingSync');
    // A new instant, so other devices' incremental pulls (updated_at > last pull) see the change.
    expect(instantOf(server?.updated_at)).toBeGreaterThanOrEqual(before);
    expect(await h.local('tours', 't1')).toMatchObject({ name: 'Mine', _pendingSync: false, _lastSyncedUpdatedAt: server?.updated_at });
    expect(await h.conflicts()).toEqual([]);
    expect(await h.entries()).toEqual([]);
    expect(getSyncStatus()).toMatchObject({ conflicts: 0, pending: 0 });
  });

  it('"keep the server\'s" adopts the server version locally and writes nothing back', async () => {
    const id = await conflictFound();
    const writesBefore = h.fake.writes().length;
    await resolveConflict(id, 'server');

    expect(h.fake.writes()).toHaveLength(writesBefore);
    expect(await h.local('tours', 't1')).toMatchObject({ name: 'Theirs', _pendingSync: false });
    expect(instantOf((await h.local('tours', 't1'))?._lastSyncedUpdatedAt)).toBe(instantOf(BOB_AT));
    expect(await h.conflicts()).toEqual([]);
    expect(await h.entries()).toEqual([]);
  });

  it('"keep mine" refused by the backend reports failure and keeps the conflict', async () => {
    const id = await conflictFound();
    h.fake.fail({ operation: 'update', table: 'tours', error: { code: '42501', message: 'new row violates row-level security policy', status: 403 } });

    await expect(resolveConflict(id, 'local')).rejects.toThrow('row-level security');
    expect(await h.conflicts()).toHaveLength(1);
    expect(await h.entries()).toMatchObject([{ status: 'conflicted' }]);
    expect(await h.local('tours', 't1')).toMatchObject({ name: 'Mine', _pendingSync: true });
    expect(h.fake.row('tours', 't1')).toMatchObject({ name: 'Theirs' });
  });

  it('"keep mine" offline queues my version as an update that the next drain sends without a new conflict', async () => {
    const id = await conflictFound();
    h.network.online = false;
    await resolveConflict(id, 'local');

    expect(await h.conflicts()).toEqual([]);
    expect(await h.entries()).toMatchObject([{ operation: 'update', status: 'pending', lastKnownServerUpdatedAt: null }]);
    expect(await h.local('tours', 't1')).toMatchObject({ _pendingSync: true });

    h.network.online = true;
    await processQueue();
    expect(h.fake.row('tours', 't1')).toMatchObject({ name: 'Mine' });
    expect(await h.entries()).toEqual([]);
  });

  it('"keep mine" sends the clean form but keeps local-only fields in the local copy', async () => {
    const item = { id: 'i1', title: 'Doors', date: '2026-06-01', notes: '', updated_at: BASE };
    h.fake.knownColumns('tourvane_schedule_items', ['id', 'title', 'notes', 'updated_at']);
    h.fake.seed('tourvane_schedule_items', { id: 'i1', title: 'Doors 19:00', notes: null, updated_at: BOB_AT });
    const edited = { ...item, title: 'Doors 18:30', updated_at: '2026-03-01T09:10:00.000Z', _lastSyncedUpdatedAt: BASE };
    await h.putLocal('tourvane_schedule_items', edited);
    await h.queue({ tableName: 'tourvane_schedule_items', recordId: 'i1', operation: 'update', data: edited });
    await processQueue();
    const [conflict] = await h.conflicts();

    await resolveConflict(Number(conflict.id), 'local');

    expect(h.fake.row('tourvane_schedule_items', 'i1')).toMatchObject({ title: 'Doors 18:30', notes: null });
    expect(h.fake.row('tourvane_schedule_items', 'i1')).not.toHaveProperty('date');
    expect(await h.local('tourvane_schedule_items', 'i1')).toMatchObject({ title: 'Doors 18:30', date: '2026-06-01', _pendingSync: false });
  });

  it('settles a conflict found equal later, marking the local copy synced with the server version', async () => {
    await conflictFound();
    const [conflict] = await getConflictRecords();
    await settleSpuriousConflict(conflict);
    expect(await h.conflicts()).toEqual([]);
    expect(await h.entries()).toEqual([]);
    expect(await h.local('tours', 't1')).toMatchObject({ _pendingSync: false, _lastSyncedUpdatedAt: BOB_AT });
  });

  /** The conflict is found, then the record is edited again offline before the conflict is settled. */
  async function conflictThenLaterEdit(): Promise<number> {
    const id = await conflictFound();
    h.network.online = false;
    const later = { ...mine, name: 'Later', updated_at: '2026-03-01T09:40:00.000Z' };
    await h.putLocal('tours', later);
    await h.queue({ tableName: 'tours', recordId: 't1', operation: 'update', data: later });
    return id;
  }

  it('"keep the server\'s" with a later edit still queued keeps that edit shown, and the next drain shows it as a conflict', async () => {
    const id = await conflictThenLaterEdit();
    await resolveConflict(id, 'server');
    expect(await h.local('tours', 't1')).toMatchObject({ name: 'Later', _pendingSync: true });

    h.network.online = true;
    await processQueue();
    // Never written over the server's version unseen: it comes back as a conflict with the later edit.
    expect(h.fake.row('tours', 't1')).toMatchObject({ name: 'Theirs' });
    const [conflict] = await getConflictRecords();
    expect(conflict).toMatchObject({ localVersion: { name: 'Later' }, serverVersion: { name: 'Theirs' } });

    await resolveConflict(Number(conflict.id), 'server');
    expect(await h.local('tours', 't1')).toMatchObject({ name: 'Theirs', _pendingSync: false });
    expect(await h.entries()).toEqual([]);
  });

  it('"keep mine" online with a later edit still queued keeps that edit shown, and the next drain sends it on top of mine', async () => {
    const id = await conflictThenLaterEdit();
    h.network.online = true;
    await resolveConflict(id, 'local');
    expect(h.fake.row('tours', 't1')).toMatchObject({ name: 'Mine' });
    expect(await h.local('tours', 't1')).toMatchObject({ name: 'Later', _pendingSync: true });

    await processQueue();
    const server = h.fake.row('tours', 't1');
    expect(server).toMatchObject({ name: 'Later' });
    expect(await h.conflicts()).toEqual([]);
    expect(await h.entries()).toEqual([]);
    expect(await h.local('tours', 't1')).toMatchObject({ name: 'Later', _pendingSync: false, _lastSyncedUpdatedAt: server?.updated_at });
  });

  it('"keep mine" that cannot be sent now, with a later edit still queued, sends the later edit and leaves nothing unsent', async () => {
    const id = await conflictThenLaterEdit();
    h.network.online = true;
    h.fake.fail({ operation: 'update', table: 'tours', error: { message: 'TypeError: fetch failed', status: 0 } });
    await resolveConflict(id, 'local');
    expect(await h.local('tours', 't1')).toMatchObject({ name: 'Later', _pendingSync: true });
    const writesBefore = h.fake.writes().length;

    await processQueue();
    const server = h.fake.row('tours', 't1');
    expect(server).toMatchObject({ name: 'Later' });
    // The older version is never written over the later one on its way.
    expect(h.fake.writes().slice(writesBefore).map((call) => call.record?.name)).toEqual(['Later']);
    expect(await h.conflicts()).toEqual([]);
    expect(await h.entries()).toEqual([]);
    expect(await h.local('tours', 't1')).toMatchObject({ name: 'Later', _pendingSync: false, _lastSyncedUpdatedAt: server?.updated_at });
  });

  it('does nothing for a conflict that no longer exists', async () => {
    await expect(resolveConflict(999, 'local')).resolves.toBeUndefined();
    expect(h.fake.calls).toEqual([]);
  });
});
