// Column layout of the internal tables on the desktop store, and how a row object maps to and from it.
import { base64ToBytes, bytesToBase64, isBinaryLike, toBytes } from '../bytes';
import {
  AUTH_CACHE,
  CONFLICTS,
  FILE_UPLOAD_QUEUE,
  IMAGE_CACHE,
  OFFLINE_CREDENTIALS,
  PERMISSION_CACHE,
  SCHEMA_VERSION_TABLE,
  SYNC_META,
  SYNC_QUEUE,
} from '../schema';
import type { StoredRow } from './contract';
import type { SqlValue } from './sqlService';

type ColumnKind = 'plain' | 'json' | 'bytes';

export interface InternalTableLayout {
  key: string;
  /** The key is an auto-increment integer the store assigns. */
  autoIncrement: boolean;
  columns: Record<string, ColumnKind>;
  /** Values filled in when a row is written without them. */
  defaults?: () => Record<string, SqlValue>;
}

const now = () => new Date().toISOString();

export const INTERNAL_LAYOUTS: Readonly<Record<string, InternalTableLayout>> = {
  [SYNC_QUEUE]: {
    key: 'localId',
    autoIncrement: true,
    columns: {
      localId: 'plain', tableName: 'plain', operation: 'plain', recordId: 'plain', data: 'json', timestamp: 'plain',
      status: 'plain', retryCount: 'plain', lastError: 'plain', lastKnownServerUpdatedAt: 'plain',
    },
    defaults: () => ({ timestamp: now(), status: 'pending', retryCount: 0 }),
  },
  [SYNC_META]: {
    key: 'tableName',
    autoIncrement: false,
    columns: { tableName: 'plain', lastSyncedAt: 'plain', syncVersion: 'plain' },
    defaults: () => ({ syncVersion: 0 }),
  },
  [CONFLICTS]: {
    key: 'id',
    autoIncrement: true,
    columns: { id: 'plain', tableName: 'plain', recordId: 'plain', localVersion: 'json', serverVersion: 'json', detectedAt: 'plain' },
  },
  [AUTH_CACHE]: {
    key: 'key',
    autoIncrement: false,
    columns: { key: 'plain', data: 'json', expires_at: 'plain', created_at: 'plain' },
    defaults: () => ({ created_at: now() }),
  },
  [OFFLINE_CREDENTIALS]: {
    key: 'email',
    autoIncrement: false,
    columns: { email: 'plain', passwordHash: 'plain', salt: 'plain', userId: 'plain', createdAt: 'plain', lastUsedAt: 'plain' },
  },
  [IMAGE_CACHE]: {
    key: 'url',
    autoIncrement: false,
    columns: { url: 'plain', filePath: 'plain', mimeType: 'plain', size: 'plain', cachedAt: 'plain', expiresAt: 'plain', data: 'bytes' },
  },
  [FILE_UPLOAD_QUEUE]: {
    key: 'localId',
    autoIncrement: true,
    columns: {
      localId: 'plain', fileName: 'plain', fileType: 'plain', filePath: 'plain', targetTable: 'plain', targetId: 'plain',
      fieldName: 'plain', status: 'plain', created_at: 'plain', error: 'plain', fileSize: 'plain', base64Data: 'plain',
      retryCount: 'plain',
    },
    defaults: () => ({ status: 'pending', retryCount: 0 }),
  },
  [PERMISSION_CACHE]: {
    key: 'key',
    autoIncrement: false,
    columns: { key: 'plain', data: 'json', expires_at: 'plain' },
  },
  [SCHEMA_VERSION_TABLE]: {
    key: 'key',
    autoIncrement: false,
    columns: { key: 'plain', value: 'plain' },
  },
};

/** A JavaScript value as an SQL parameter: booleans as 1/0, everything else not text or number as null. */
export function toSqlValue(value: unknown): SqlValue {
  if (value === null || value === undefined) return null;
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string') return value;
  if (typeof value === 'bigint') return Number(value);
  return JSON.stringify(value);
}

/** Numeric keys may arrive as digit-only text (from routes or forms). */
export function asIntegerKey(value: unknown): number | null {
  if (typeof value === 'number' && Number.isInteger(value)) return value;
  if (typeof value === 'string' && /^\d+$/.test(value)) return Number(value);
  return null;
}

/** Column values of `record` for the layout, defaults filled; the auto-increment key only when numeric. */
export async function internalColumnValues(layout: InternalTableLayout, record: StoredRow): Promise<Record<string, SqlValue>> {
  const values: Record<string, SqlValue> = { ...(layout.defaults?.() ?? {}) };
  for (const [column, kind] of Object.entries(layout.columns)) {
    if (!(column in record) || record[column] === undefined) continue;
    const value = record[column];
    if (layout.autoIncrement && column === layout.key) {
      const key = asIntegerKey(value);
      if (key !== null) values[column] = key;
      continue;
    }
    if (kind === 'json') values[column] = value === null ? null : JSON.stringify(value);
    else if (kind === 'bytes') values[column] = isBinaryLike(value) ? bytesToBase64(await toBytes(value)) : toSqlValue(value);
    else values[column] = toSqlValue(value);
  }
  return values;
}

export function internalRowToRecord(layout: InternalTableLayout, row: Record<string, unknown>): StoredRow {
  const record: StoredRow = {};
  for (const [column, value] of Object.entries(row)) {
    const kind = layout.columns[column];
    if (kind === 'json' && typeof value === 'string') record[column] = parseJsonOr(value, value);
    else if (kind === 'bytes' && typeof value === 'string') record[column] = base64ToBytes(value);
    else record[column] = value;
  }
  return record;
}

export function parseJsonOr<T>(text: string, fallback: T): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return fallback;
  }
}
