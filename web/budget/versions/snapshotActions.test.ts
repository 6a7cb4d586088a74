// @vitest-environment node
// The version actions against stand-ins of the backend client, the local store and the write queue: what
// they refuse offline, the restore's order (queue drained first, refused while budget writes wait) and
// that its local clean-up keeps rows with unsent edits.
import { beforeEach, describe, expect, it, vi } from 'vitest';

const state = vi.hoisted(() => ({
  online: true,
  rpc: vi.fn(),
  snapshots: [] as { id: string; created_at: string }[],
  localRows: {} as Record<string, { id: string; tour_id: string }[]>,
  queue: [] as { tableName: string; recordId: string; data: { tour_id?: string } | null }[],
  queueAfterRestore: [] as { tableName: string; recordId: string; data: { tour_id?: string } | null }[],
  deleted: [] as string[],
  bulkDeleted: {} as Record<string, string[]>,
  processQueue: vi.fn(),
}));

vi.mock('../../app/wiring/appClient', () => ({
  canReachNetwork: () => state.online,
  appClient: { entities: { BudgetSnapshot: { filter: async () => state.snapshots, delete: async (id: string) => void state.deleted.push(id) } } },
}));
vi.mock('../../backend/remoteActions', () => ({
  remoteActions: {
    call: (name: string, args: unknown) => state.rpc(name, args),
    read: async (_table: string, query: { limit?: number }) => ({ data: state.snapshots.slice(0, query.limit), error: null }),
  },
  orThrow: (answer: { data: unknown; error: unknown }) => {
    if (answer.error) throw answer.error;
    return answer.data;
  },
}));
vi.mock('../../store/offlineDb', () => ({
  default: {
    table: (name: string) => ({
      filter: (keep: (row: { tour_id: string }) => boolean) => ({ toArray: async () => (state.localRows[name] ?? []).filter(keep) }),
      bulkDelete: async (ids: string[]) => void (state.bulkDeleted[name] = ids),
    }),
  },
}));
vi.mock('../../store/sync/engine', () => ({
  processQueue: state.processQueue,
  getSyncQueueItems: async () => state.queue,
}));

const { createSnapshot, deleteAllSnapshots, restoreSnapshot } = await import('./snapshotActions');

beforeEach(() => {
  Object.assign(state, { online: true, snapshots: [], localRows: {}, queue: [], queueAfterRestore: [], deleted: [], bulkDeleted: {} });
  state.rpc.mockReset().mockImplementation(async () => {
    state.queue = state.queueAfterRestore;
    return { data: {}, error: null };
  });
  state.processQueue.mockReset().mockResolvedValue(undefined);
});

describe('offline', () => {
  it.each([
    ['saving a version', () => createSnapshot('t1', 'Final', false)],
    ['restoring a version', () => restoreSnapshot('t1', 's1')],
  ])('%s is refused at once, never held', async (_, action) => {
    state.online = false;
    await expect(action()).rejects.toThrow(/ requires internet connection$/);
    expect(state.rpc).not.toHaveBeenCalled();
  });
});

describe('restore', () => {
  it('sends the queue first and is refused while a budget write of the tour still waits', async () => {
    state.localRows.salary_line_items = [{ id: 'l1', tour_id: 't1' }];
    state.queue = [{ tableName: 'salary_line_items', recordId: 'l1', data: null }];
    await expect(restoreSnapshot('t1', 's1')).rejects.toThrow('have not been sent yet');
    expect(state.processQueue).toHaveBeenCalledTimes(1);
    expect(state.rpc).not.toHaveBeenCalled();
  });

  it('ignores other tours\' writes, then clears the tour\'s local rows but never one with unsent edits', async () => {
    state.queue = [{ tableName: 'budget_items', recordId: 'x', data: { tour_id: 'other' } }];
    state.localRows.budget_items = [{ id: 'a', tour_id: 't1' }, { id: 'b', tour_id: 't1' }, { id: 'x', tour_id: 'other' }];
    state.queueAfterRestore = [{ tableName: 'budget_items', recordId: 'b', data: { tour_id: 't1' } }];
    await restoreSnapshot('t1', 's1');
    expect(state.rpc).toHaveBeenCalledWith('restore_tour_budget_snapshot', { p_snapshot_id: 's1' });
    expect(state.bulkDeleted.budget_items).toEqual(['a']);
  });
});

it('"Delete all" removes every version of the tour, beyond the 200 listed', async () => {
  state.snapshots = Array.from({ length: 201 }, (_, i) => ({ id: `s${i}`, created_at: new Date(2026, 0, 1, 0, i).toISOString() }));
  expect(await deleteAllSnapshots('t1')).toBe(201);
  expect(state.deleted).toHaveLength(201);
});
