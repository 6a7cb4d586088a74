import Dexie from 'dexie';
import { beforeEach, describe, expect, it, vi } from 'vitest';

async function setup() {
  vi.resetModules();
  await Dexie.delete('tourvane');
  const offline = await import('../offlineDb');
  await offline.dbReady;
  const merge = await import('./merge');
  const adapter = await offline.activeAdapter();
  return { merge, adapter };
}

beforeEach(() => {
  for (const method of ['info', 'warn', 'error'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});

const JAN = '2026-01-01T00:00:00.000Z';
const FEB = '2026-02-01T00:00:00.000Z';

describe('writing backend rows locally in one write', () => {
  it.each([
    ['no local copy', null, { id: 'r', name: 'Server', updated_at: JAN }, 'Server'],
    ['an older synced copy', { id: 'r', name: 'Old', updated_at: '2025-12-01T00:00:00.000Z', _lastSyncedUpdatedAt: '2025-12-01T00:00:00.000Z' }, { id: 'r', name: 'Server', updated_at: JAN }, 'Server'],
    ['a copy with unsent edits', { id: 'r', name: 'Mine', updated_at: JAN, _pendingSync: true }, { id: 'r', name: 'Server', updated_at: FEB }, 'Mine'],
    // The answer is newer news than the copy, whatever its writer's clock stamped (a read's answer that arrives
    // after another version was learnt is left out by its ticket; see cacheRefresh.test.ts).
    ['a copy stamped later by another clock', { id: 'r', name: 'Later', updated_at: FEB, _lastSyncedUpdatedAt: FEB }, { id: 'r', name: 'Earlier', updated_at: JAN }, 'Earlier'],
  ])('over %s, as one row at a time would', async (_case, local, incoming, expected) => {
    const { merge, adapter } = await setup();
    if (local) await adapter.put('budgets', local);
    await merge.writeLocalRows('budgets', [incoming, { id: 'other', name: 'Other', updated_at: JAN }]);
    expect(await adapter.get('budgets', 'r')).toMatchObject({ name: expected });
    expect(await adapter.get('budgets', 'other')).toMatchObject({ name: 'Other', _pendingSync: false, _lastSyncedUpdatedAt: JAN });
  });

  it('never brings back a row deleted on this device', async () => {
    const { merge, adapter } = await setup();
    merge.rememberDeleted('budgets', 'gone');
    await merge.writeLocalRows('budgets', [{ id: 'gone', name: 'Gone', updated_at: JAN }]);
    expect(await adapter.get('budgets', 'gone')).toBeNull();
  });
});

describe('writing pulled rows past this device\'s unsent edits', () => {
  it('writes the rows of a known table, keeps a copy with unsent edits and a row deleted here, and counts what it wrote', async () => {
    const { merge, adapter } = await setup();
    await adapter.put('budgets', { id: 'mine', name: 'Mine', updated_at: JAN, _pendingSync: true });
    merge.rememberDeleted('budgets', 'gone');
    const written = await merge.mergeWithPendingTest('budgets', [
      { id: 'mine', name: 'Server', updated_at: FEB },
      { id: 'gone', name: 'Gone', updated_at: FEB },
      { id: 'new', name: 'New', updated_at: FEB },
    ]);
    expect(written).toBe(1);
    expect(await adapter.get('budgets', 'mine')).toMatchObject({ name: 'Mine' });
    expect(await adapter.get('budgets', 'gone')).toBeNull();
    expect(await adapter.get('budgets', 'new')).toMatchObject({ name: 'New', _pendingSync: false });
  });

  it.each([
    ['a table this device does not keep', 'no_such_table', [{ id: 'r', updated_at: JAN }]],
    ['no rows', 'budgets', []],
  ])('writes nothing for %s', async (_case, table, rows) => {
    const { merge } = await setup();
    await expect(merge.mergeWithPendingTest(table, rows)).resolves.toBe(0);
  });
});
