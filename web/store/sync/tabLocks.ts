// Locks held by every page (browser tab) over one local database, not only within one page. The browser
// store is shared by the tabs of one origin: without them each tab would drain the same queue alone and
// settle its own sends over another tab's edits. Within a page a first-in, first-out lock orders the holders;
// across pages the platform's lock manager (`navigator.locks`) does, and where a browser has none, a lease
// kept in a small IndexedDB database of its own (its read-and-write transactions are serialised across tabs).
// The desktop store belongs to one page, which needs the in-page lock only.
import { WriteLock } from '../adapters/writeLock';

/** The part of the platform's lock manager used here. */
export interface TabLockManager {
  request<T>(name: string, options: { mode: 'exclusive' }, callback: () => Promise<T>): Promise<T>;
}

function platformLocks(): TabLockManager | null {
  const locks = (globalThis.navigator as { locks?: TabLockManager } | undefined)?.locks;
  return locks && typeof locks.request === 'function' ? locks : null;
}

const LEASE_DATABASE = 'tourvane-tab-leases';
const LEASES = 'leases';
/** A lease not renewed for this long belongs to a tab that closed or froze: another tab may take it. */
export const LEASE_TTL_MS = 15000;
const LEASE_RENEW_MS = 5000;
const LEASE_POLL_MS = [10, 25, 50, 100, 200];

const tabId = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
let leaseDatabase: Promise<IDBDatabase> | null = null;

function openLeases(): Promise<IDBDatabase> {
  leaseDatabase ??= new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open(LEASE_DATABASE, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(LEASES, { keyPath: 'name' });
    request.onsuccess = () => {
      const db = request.result;
      // Another page deleting or upgrading the database is not kept waiting by this connection.
      db.onversionchange = () => {
        db.close();
        leaseDatabase = null;
      };
      resolve(db);
    };
    request.onerror = () => reject(request.error ?? new Error('The lease database did not open'));
  }).catch((error: unknown) => {
    leaseDatabase = null;
    throw error;
  });
  return leaseDatabase;
}

interface Lease {
  name: string;
  holder: string;
  token: string;
  expiresAt: number;
}

/**
 * One read-and-write transaction over the lease: `decide` sees it (null when none) and answers the lease to
 * store (or null to leave it). Answers what `decide` answered.
 */
async function overLease(name: string, decide: (lease: Lease | null) => Lease | 'remove' | null): Promise<Lease | 'remove' | null> {
  const db = await openLeases();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction(LEASES, 'readwrite');
    const store = transaction.objectStore(LEASES);
    let decided: Lease | 'remove' | null = null;
    const read = store.get(name);
    read.onsuccess = () => {
      decided = decide((read.result as Lease | undefined) ?? null);
      if (decided === 'remove') store.delete(name);
      else if (decided) store.put(decided);
    };
    transaction.oncomplete = () => resolve(decided);
    transaction.onerror = () => reject(transaction.error ?? new Error('The lease transaction failed'));
    transaction.onabort = () => reject(transaction.error ?? new Error('The lease transaction was aborted'));
  });
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * The lock by lease: taken when nobody holds it or the holder's lease ran out, renewed while the work runs,
 * given back after. A tab frozen past the lease's time loses it; the backend's version checks still keep its
 * late write from going over another's (it is shown as a conflict at worst, never lost).
 */
async function underLease<T>(name: string, work: () => Promise<T>): Promise<T> {
  const token = `${tabId}:${Math.random().toString(36).slice(2)}`;
  try {
    for (let attempt = 0; ; attempt += 1) {
      const now = Date.now();
      const taken = await overLease(name, (lease) =>
        !lease || lease.expiresAt <= now || lease.token === token ? { name, holder: tabId, token, expiresAt: now + LEASE_TTL_MS } : null,
      );
      if (taken) break;
      await pause(LEASE_POLL_MS[Math.min(attempt, LEASE_POLL_MS.length - 1)]);
    }
  } catch (error) {
    // A browser store that cannot keep the lease still serves this page: its work is never refused for it.
    console.warn('[SyncEngine] No lease on ' + name + ' (' + (error instanceof Error ? error.message : String(error)) + '); working without it');
    return work();
  }
  const renewal = setInterval(() => {
    const now = Date.now();
    overLease(name, (lease) => (lease?.token === token ? { ...lease, expiresAt: now + LEASE_TTL_MS } : null))
      .then((renewed) => {
        if (!renewed) console.warn('[SyncEngine] The lease on ' + name + ' ran out while held; another tab may have taken it');
      })
      .catch(() => undefined);
  }, LEASE_RENEW_MS);
  try {
    return await work();
  } finally {
    clearInterval(renewal);
    await overLease(name, (lease) => (lease?.token === token ? 'remove' : null)).catch(() => undefined);
  }
}

/** Runs `work` holding the lock `name` across every tab of the origin. */
function acrossTabs<T>(name: string, work: () => Promise<T>): Promise<T> {
  const locks = platformLocks();
  if (locks) return locks.request(name, { mode: 'exclusive' }, work);
  if (typeof indexedDB !== 'undefined') return underLease(name, work);
  // Without either the page cannot share its store with another one at once (no such browser runs the app).
  return work();
}

/**
 * A lock of the local store: one holder at a time within the page and, while the store is shared with other
 * tabs (`scope` names the database; null when it is the page's own), across them. `holdLimitMs` as WriteLock's:
 * a holder past it lets the next one go, in this page and in the others.
 */
export class StoreLock {
  private readonly inPage: WriteLock;

  constructor(
    private readonly name: string,
    private readonly scope: () => string | null,
    private readonly holdLimitMs: number | null = null,
    component = 'WriteLock',
  ) {
    this.inPage = new WriteLock(holdLimitMs, component);
  }

  run<T>(work: () => Promise<T>): Promise<T> {
    return this.inPage.run(async () => {
      const scope = this.scope();
      if (scope === null) return work();
      const limit = this.holdLimitMs;
      let done: Promise<T> | null = null;
      await acrossTabs(`tourvane:${scope}:${this.name}`, () => {
        done = work();
        const finished = done.then(
          () => undefined,
          () => undefined,
        );
        if (limit === null) return finished;
        // The other tabs wait no longer than this page does.
        let timer: ReturnType<typeof setTimeout> | undefined;
        const overrun = new Promise<void>((resolve) => {
          timer = setTimeout(resolve, limit);
        });
        return Promise.race([finished, overrun]).finally(() => clearTimeout(timer));
      });
      return done as unknown as Promise<T>;
    });
  }
}
