// Unit-test set-up of the engine: the real browser store (in-memory IndexedDB), a fake backend, and switches
// for reachability, the online flag and the session.
import { afterEach, beforeEach, vi } from 'vitest';
import type { SyncQueueEntry } from '../../adapters/contract';
import { configureStoreBackend, resetStoreBackend } from '../../backendPorts';
import { activeAdapter } from '../../offlineDb';
import type { Row } from '../../remote';
import { CONFLICTS, SYNC_QUEUE } from '../../schema';
import { resetSyncEngineHooks } from '../engineContext';
import { resetSyncStatusForTests } from '../syncStatus';
import { createFakeRemote, type FakeRemote } from '../../testing/fakeRemote';

export interface Harness {
  fake: FakeRemote;
  network: { reachable: boolean; online: boolean; session: unknown };
  /** Adds a queue entry as the entity interface would have (whole record, base version from the local copy). */
  queue(entry: Partial<SyncQueueEntry> & Pick<SyncQueueEntry, 'tableName' | 'operation' | 'recordId'>): Promise<number>;
  entries(): Promise<SyncQueueEntry[]>;
  conflicts(): Promise<Row[]>;
  local(table: string, id: string): Promise<Row | null>;
  putLocal(table: string, row: Row): Promise<void>;
}

let clock = Date.parse('2026-03-01T10:00:00.000Z');

export async function createHarness(): Promise<Harness> {
  const store = await activeAdapter();
  for (const table of [SYNC_QUEUE, CONFLICTS, 'tours', 'artists', 'tour_dates', 'expenses']) await store.clear(table);
  resetSyncEngineHooks();
  resetSyncStatusForTests();
  resetStoreBackend();
  const fake = createFakeRemote();
  const network = { reachable: true, online: true, session: { access_token: 'test' } as unknown };
  configureStoreBackend({
    remote: fake.remote,
    canReachNetwork: () => network.reachable,
    isOnline: () => network.online,
    ensureValidSession: async () => network.session,
  });
  return {
    fake,
    network,
    async queue(entry) {
      clock += 1000;
      const data = entry.data === undefined ? (entry.operation === 'delete' ? null : { id: entry.recordId }) : entry.data;
      return store.addToSyncQueue({
        timestamp: new Date(clock).toISOString(),
        status: 'pending',
        retryCount: 0,
        lastError: null,
        lastKnownServerUpdatedAt: typeof data?._lastSyncedUpdatedAt === 'string' ? data._lastSyncedUpdatedAt : null,
        ...entry,
        data,
      });
    },
    entries: () => store.getAllSyncQueueItems(),
    conflicts: () => store.toArray(CONFLICTS),
    local: (table, id) => store.get(table, id),
    async putLocal(table, row) {
      await store.put(table, row);
    },
  };
}

/** Silences the console for a test and answers a reader of the lines logged so far. */
export function captureConsole(): () => string[] {
  const spies = (['info', 'warn', 'error'] as const).map((method) => vi.spyOn(console, method).mockImplementation(() => undefined));
  return () => spies.flatMap((spy) => spy.mock.calls.map((args) => args.map((arg) => (typeof arg === 'string' ? arg : String(arg))).join(' ')));
}

/**
 * Registers a fresh harness and a quiet console for every test. The answered harness always stands for the
 * current test's one, so a test file can keep it in a constant.
 */
export function harnessForEachTest(): { harness: Harness; logs: () => string[] } {
  let current: Harness | null = null;
  let readLogs: () => string[] = () => [];
  beforeEach(async () => {
    readLogs = captureConsole();
    current = await createHarness();
  });
  afterEach(() => {
    current = null;
    vi.restoreAllMocks();
  });
  const harness = new Proxy({} as Harness, {
    get(_target, property) {
      if (!current) throw new Error('The engine harness exists only while a test runs');
      return current[property as keyof Harness];
    },
  });
  return { harness, logs: () => readLogs() };
}
