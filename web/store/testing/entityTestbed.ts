// Test support: the entity interface over a fresh store of either kind (the browser store in fake IndexedDB, or
// a real SQLite file switched in as on the desktop), with an in-memory backend and switches for the network.
import { expect, vi } from 'vitest';
import type { RemoteTables } from '../remote';
import { FakeRemote } from './fakeRemote';
import { freshStoresForEachTest } from './freshStores';

export type StoreKind = 'indexeddb' | 'sqlite';
export const STORE_KINDS: StoreKind[] = ['indexeddb', 'sqlite'];

export interface Network {
  online: boolean;
  reachable: boolean;
  session: boolean;
}

/**
 * Registers fresh stores for each test; answers the set-up that loads the store modules anew. The backend is an
 * in-memory fake unless `makeRemote` gives another (the running local backend through the real client).
 */
export function entityTestbed<R extends RemoteTables = FakeRemote>(makeRemote: () => R = () => new FakeRemote() as unknown as R) {
  const sqlite = freshStoresForEachTest();
  return async function setup(kind: StoreKind) {
    vi.resetModules();
    const platform = await import('../platform');
    platform.configureStorePlatform({ isDesktop: () => kind === 'sqlite', sqlService: sqlite().service });
    const offline = await import('../offlineDb');
    await offline.dbReady;
    if (kind === 'sqlite') expect(await offline.initializeSQLiteIfNeeded()).toBe(true);
    const remote = makeRemote();
    const net: Network = { online: true, reachable: true, session: true };
    (await import('../backendPorts')).configureStoreBackend({
      remote,
      canReachNetwork: () => net.online && net.reachable,
      ensureValidSession: async () => (net.session ? { access_token: 'x' } : null),
      isOnline: () => net.online,
    });
    const api = await import('../entities');
    const queue = await import('../sync/queue');
    const fullSync = await import('../sync/fullSync');
    const pull = await import('../sync/pull');
    // The engine's parts, without the engine module itself: importing it would start a drain after every
    // enqueue, which the tests of the write path start themselves.
    const engine = {
      ...(await import('../sync/processQueue')),
      ...(await import('../sync/maintenance')),
      ...(await import('../sync/conflicts')),
      ...(await import('../sync/syncStatus')),
    };
    const local = (table: string) => offline.offlineDb.table(table);
    const offlineMode = () => Object.assign(net, { online: false, reachable: false });
    const onlineMode = () => Object.assign(net, { online: true, reachable: true });
    return { api, remote, net, queue, local, offline, fullSync, pull, engine, offlineMode, onlineMode, sqlite: sqlite() };
  };
}
