// When the queue drains by itself: shortly after start, on a timer, after the device comes back online (with
// a session restore and a full refresh), when the window regains focus and when the page becomes visible.
import { errorText } from '../adapters/contract';
import { syncBackend, syncHooks } from './engineContext';
import { lastFullSyncKey } from './fullSync';
import { storageRemove } from '../webStorage';
import { runStartupCleanup } from './maintenance';
import { processQueue } from './processQueue';

export const DRAIN_INTERVAL_MS = 30000;
export const FIRST_DRAIN_DELAY_MS = 2000;
export const ONLINE_DRAIN_DELAY_MS = 2000;
export const FOCUS_DRAIN_DELAY_MS = 500;

export const OFFLINE_DATA_REFRESHED_EVENT = 'offlineDataRefreshed';

let started = false;
let teardown: Array<() => void> = [];

const online = () => syncBackend().isOnline();

function drainQuietly(): void {
  processQueue().catch(() => undefined);
}

async function currentUserId(): Promise<string | null> {
  try {
    return await syncBackend().remote.currentUserId();
  } catch {
    return null;
  }
}

/** After an offline period the access token may have expired: refresh it, else fall back to the cached tokens. */
async function restoreSessionAfterReconnection(): Promise<string | null> {
  let userId = await currentUserId();
  if (userId) return userId;
  console.info('[SyncEngine] Token expired after offline period, attempting refresh...');
  try {
    await syncBackend().ensureValidSession();
  } catch (error) {
    console.warn('[SyncEngine] Session refresh failed:', errorText(error));
  }
  userId = await currentUserId();
  if (userId) return userId;
  console.warn('[SyncEngine] Session refresh after reconnection yielded no user');
  try {
    if (await syncHooks().restoreCachedSession()) {
      userId = await currentUserId();
      if (userId) console.info('[SyncEngine] Re-authenticated from cached refresh token');
    }
  } catch (error) {
    console.warn('[SyncEngine] Re-auth from cache failed:', errorText(error));
  }
  return userId;
}

async function afterReconnection(): Promise<void> {
  if (!online()) return;
  drainQuietly();
  try {
    await syncHooks().processFileUploadQueue();
  } catch (error) {
    console.error('[SyncEngine] File upload queue processing failed:', errorText(error));
  }
  const userId = await restoreSessionAfterReconnection();
  if (!userId) {
    console.warn('[SyncEngine] Could not restore session after reconnection — user will need to log in again');
    return;
  }
  console.info('[SyncEngine] Triggering full data refresh after reconnection');
  storageRemove(lastFullSyncKey(userId));
  try {
    if (await syncHooks().runFullSync(userId)) {
      console.info('[SyncEngine] Full resync completed after reconnection');
      window.dispatchEvent(new Event(OFFLINE_DATA_REFRESHED_EVENT));
    }
  } catch (error) {
    console.error('[SyncEngine] Full resync after reconnection failed:', errorText(error));
  }
}

function listen<K extends keyof WindowEventMap>(target: Window, type: K, handler: () => void): void;
function listen(target: Document, type: 'visibilitychange', handler: () => void): void;
function listen(target: Window | Document, type: string, handler: () => void): void {
  target.addEventListener(type, handler);
  teardown.push(() => target.removeEventListener(type, handler));
}

function later(ms: number, work: () => void): void {
  const timer = setTimeout(work, ms);
  teardown.push(() => clearTimeout(timer));
}

/**
 * Starts the background synchronisation once per page (a second call does nothing). Answers when the
 * start-up clean-up of the queue has finished; the triggers are in place at once.
 */
export function startBackgroundSync(interval: number = DRAIN_INTERVAL_MS): Promise<void> {
  if (started) return Promise.resolve();
  started = true;

  const cleanup = (async () => {
    await syncHooks().storeReady();
    await runStartupCleanup();
  })().catch((error: unknown) => console.error('[SyncEngine] Start-up clean-up failed:', errorText(error)));

  const timer = setInterval(() => {
    if (!syncBackend().canReachNetwork()) return;
    syncHooks()
      .storeReady()
      .then((ready) => (ready ? processQueue() : undefined))
      .catch(() => undefined);
  }, interval);
  teardown.push(() => clearInterval(timer));

  listen(window, 'online', () => {
    console.info('[SyncEngine] Network online - triggering full resync');
    later(ONLINE_DRAIN_DELAY_MS, () => void afterReconnection());
  });

  listen(document, 'visibilitychange', () => {
    if (document.visibilityState !== 'visible' || !online()) return;
    console.info('[SyncEngine] App visible - checking sync queue');
    drainQuietly();
  });

  listen(window, 'focus', () => {
    if (online()) later(FOCUS_DRAIN_DELAY_MS, drainQuietly);
  });

  if (online()) {
    later(FIRST_DRAIN_DELAY_MS, () => {
      void (async () => {
        await cleanup;
        if (!(await syncHooks().storeReady())) {
          console.warn('[SyncEngine] DB not ready yet for initial sync');
          return;
        }
        drainQuietly();
      })();
    });
  }

  console.info('[SyncEngine] Background sync started with', interval, 'ms interval');
  return cleanup;
}

/** Test support: removes every timer and listener so the next start begins afresh. */
export function stopBackgroundSyncForTests(): void {
  for (const undo of teardown) undo();
  teardown = [];
  started = false;
}
