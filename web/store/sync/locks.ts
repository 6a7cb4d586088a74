// The two locks that keep one writer per record. `bookkeeping` covers every read-modify-write of a record's
// local copy and queue entries (an entity write, the engine's marks after a push), so neither undoes the
// other; `replay` lets one push of queued writes run at a time, so no entry is ever sent twice at once. Both
// hold across the tabs that share the browser store (tabLocks): one drain at a time per local database.
import { sharedStoreName } from '../offlineDb';
import { StoreLock } from './tabLocks';

/** Local bookkeeping is store work only; a holder past this limit is hung, not busy. */
export const BOOKKEEPING_HOLD_LIMIT_MS = 30000;

export const bookkeeping = new StoreLock('bookkeeping', sharedStoreName, BOOKKEEPING_HOLD_LIMIT_MS, 'SyncEngine');
export const replay = new StoreLock('replay', sharedStoreName);
