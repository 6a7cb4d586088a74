// Records deleted on another device: a create of the record still queued here (its first send reached the
// backend, the answer did not) never brings it back, and a pull removes the local copies of records deleted
// elsewhere, whatever the table. Both stores: the browser store and a real SQLite file.
import { describe, expect, it, vi } from 'vitest';
import { entityTestbed, STORE_KINDS } from './testing/entityTestbed';

const setup = entityTestbed();
// A real SQLite file through its command-line program: slow on a busy machine.
const SLOW = 30000;

type Bed = Awaited<ReturnType<typeof setup>>;

/** The next insert reaches the backend, but its answer is lost on the way back. */
function loseNextInsertAnswer(bed: Bed): void {
  const insert = bed.remote.insert.bind(bed.remote);
  bed.remote.insert = async (table, record) => {
    bed.remote.insert = insert;
    await insert(table, record);
    return { data: null, error: { message: 'TypeError: fetch failed', status: 0 } };
  };
}

describe.each(STORE_KINDS)('records deleted elsewhere, over %s', (kind) => {
  it('never brings back a record deleted elsewhere from a create still queued here', async () => {
    const bed = await setup(kind);
    loseNextInsertAnswer(bed);
    const created = await bed.api.entities.Tour.create({ name: 'Sent, answer lost' });
    expect(bed.remote.row('tours', created.id)).not.toBeNull();
    expect(await bed.queue.getSyncQueueEntries()).toEqual([expect.objectContaining({ operation: 'create', recordId: created.id })]);

    bed.remote.deleteElsewhere('tours', created.id);
    await bed.api.entities.Tour.update(created.id, { name: 'Edited here meanwhile' });
    await bed.engine.processQueue();

    expect(bed.remote.row('tours', created.id)).toBeNull();
    expect(await bed.local('tours').get(created.id)).toBeFalsy();
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
    expect(bed.engine.getSyncStatus()).toMatchObject({ pending: 0, failed: 0 });
  }, SLOW);

  it('removes at the next pull the local copies of records deleted elsewhere, and keeps one with unsent edits until it is sent', async () => {
    const bed = await setup(kind);
    const row = (id: string) => ({ id, tour_id: 't1', amount: 10, updated_at: '2026-03-01T09:00:00.000Z', created_at: '2026-03-01T09:00:00.000Z' });
    bed.remote.seed('expenses', [row('e1'), row('e2'), row('e3')]);
    await bed.pull.hydrateTable('expenses');
    await bed.pull.pullSync('expenses');
    bed.offlineMode();
    await bed.api.entities.Expense.update('e2', { amount: 12 });
    bed.onlineMode();

    bed.remote.deleteElsewhere('expenses', 'e1');
    bed.remote.deleteElsewhere('expenses', 'e2');
    await bed.pull.pullSync('expenses');
    expect((await bed.local('expenses').toArray()).map((expense) => expense.id).sort()).toEqual(['e2', 'e3']);

    await bed.engine.processQueue();
    expect((await bed.local('expenses').toArray()).map((expense) => expense.id)).toEqual(['e3']);
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  }, SLOW);

  it('brings back a record edited here and deleted elsewhere once the server has it again (restored)', async () => {
    const bed = await setup(kind);
    const row = { id: 'e1', tour_id: 't1', amount: 10, updated_at: '2026-03-01T09:00:00.000Z', created_at: '2026-03-01T09:00:00.000Z' };
    bed.remote.seed('expenses', [row]);
    await bed.pull.hydrateTable('expenses');
    bed.offlineMode();
    await bed.api.entities.Expense.update('e1', { amount: 12 });
    bed.remote.deleteElsewhere('expenses', 'e1');
    bed.onlineMode();
    await bed.engine.processQueue();
    expect(await bed.local('expenses').get('e1')).toBeFalsy();

    bed.remote.seed('expenses', [{ ...row, updated_at: '2026-03-02T09:00:00.000Z' }]);
    await bed.pull.pullSync('expenses');

    expect(await bed.local('expenses').get('e1')).toMatchObject({ amount: 10, _pendingSync: false });
  }, SLOW);

  it('counts offline edits of records deleted on the server in the drain summary and tells the user how many', async () => {
    const bed = await setup(kind);
    const row = (id: string) => ({ id, tour_id: 't1', amount: 10, updated_at: '2026-03-01T09:00:00.000Z', created_at: '2026-03-01T09:00:00.000Z' });
    bed.remote.seed('expenses', [row('e1'), row('e2'), row('e3')]);
    await bed.pull.hydrateTable('expenses');
    const told: string[] = [];
    (await import('./sync/engineContext')).configureSyncEngine({ notifyUser: (message) => told.push(message) });
    bed.offlineMode();
    await bed.api.entities.Expense.update('e1', { amount: 11 });
    await bed.api.entities.Expense.update('e2', { amount: 12 });
    await bed.api.entities.Expense.update('e2', { amount: 13 });
    await bed.api.entities.Expense.update('e3', { amount: 14 });
    bed.remote.deleteElsewhere('expenses', 'e1');
    bed.remote.deleteElsewhere('expenses', 'e2');
    bed.onlineMode();

    await bed.engine.processQueue();

    expect(window.__lastSyncDrain).toMatchObject({ total: 4, synced: 4, deletedElsewhere: 2 });
    expect(told).toEqual(['2 records you edited offline were deleted on another device; your changes to them were not applied']);
    expect(bed.remote.row('expenses', 'e3')).toMatchObject({ amount: 14 });
    expect((await bed.local('expenses').toArray()).map((expense) => expense.id)).toEqual(['e3']);
  }, SLOW);

  it('synchronises in full, and says so, when the server no longer keeps deletions back to the last pull', async () => {
    const bed = await setup(kind);
    const row = (id: string) => ({ id, tour_id: 't1', amount: 10, updated_at: '2026-03-01T09:00:00.000Z', created_at: '2026-03-01T09:00:00.000Z' });
    bed.remote.seed('expenses', [row('e1'), row('e2'), row('e3')]);
    await bed.pull.hydrateTable('expenses');
    await bed.pull.pullSync('expenses');
    let finish: (done: boolean) => void = () => undefined;
    const fullSyncs: string[] = [];
    bed.fullSync.registerFullSync((userId) => {
      fullSyncs.push(userId);
      return new Promise<boolean>((resolve) => {
        finish = resolve;
      });
    });
    // Weeks offline: e1 was deleted long ago and the server has pruned that from its log.
    bed.remote.deleteElsewhere('expenses', 'e1');
    bed.remote.fail({ operation: 'deletedSince', table: 'expenses', error: { message: 'deletion_log_cursor_too_old', code: 'PT410', status: 410 } });

    await bed.pull.pullSync('expenses');

    expect((await bed.local('expenses').toArray()).map((expense) => expense.id).sort()).toEqual(['e2', 'e3']);
    expect(fullSyncs).toEqual([bed.remote.userId]);
    const { FULL_SYNC_AFTER_LONG_OFFLINE } = await import('./sync/deletionLog');
    expect(bed.engine.getSyncStatus().lastError).toBe(FULL_SYNC_AFTER_LONG_OFFLINE);
    finish(true);
    await vi.waitFor(() => expect(bed.engine.getSyncStatus().lastError).toBeNull());

    // The log is followed again from a new cursor.
    bed.remote.deleteElsewhere('expenses', 'e2');
    await bed.pull.pullSync('expenses');
    expect((await bed.local('expenses').toArray()).map((expense) => expense.id)).toEqual(['e3']);
  }, SLOW);
});
