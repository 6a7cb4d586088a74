// Record conventions shared by every entity.
import type { Row } from './remote';

/** On a local copy whose write the backend refused: the backend's reason (the record stays, unsent). */
export const SYNC_REFUSAL_FIELD = '_syncRefusal';

/** Fields that only the local copy carries; a direct write never sends them. */
/**
 * On a queue entry's data only: the versions of the record that earlier entries of it carried, which the
 * start-up clean-up folded into this one. One of them may be on the server already (sent, the answer lost):
 * the drain must know it as its own, not as a conflict.
 */
export const QUEUED_VERSIONS_FIELD = '_queuedVersions';

export const LOCAL_ONLY_FIELDS = ['_pendingSync', '_lastSyncedUpdatedAt', '_localOnly', SYNC_REFUSAL_FIELD] as const;

export function nowIso(): string {
  return new Date().toISOString();
}

export function newRecordId(): string {
  return crypto.randomUUID();
}

export function withoutLocalOnly<T extends Row>(record: T): T {
  const copy: Row = { ...record };
  for (const field of LOCAL_ONLY_FIELDS) delete copy[field];
  return copy as T;
}

export function isLive(row: Row): boolean {
  return row._deleted !== true;
}

/** The local copy was edited after the server version it is based on (ISO texts compare in time order). */
export function isLocallyNewer(row: Row): boolean {
  return (
    typeof row.updated_at === 'string' &&
    typeof row._lastSyncedUpdatedAt === 'string' &&
    row.updated_at > row._lastSyncedUpdatedAt
  );
}

export function isPlainObject(value: unknown): value is Row {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
