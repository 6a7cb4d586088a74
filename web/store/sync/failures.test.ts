// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { SyncQueueEntry } from '../adapters/contract';
import { cleanRecordForServer, recordForServer } from './cleanRecord';
import {
  describeFailure,
  isDuplicateOnCreate,
  isNetworkAbort,
  isPermanentFailure,
  isQueuedParentCreate,
  stripUnknownColumn,
  unknownColumnName,
} from './failures';

describe('failure classes', () => {
  it.each([
    ['a thrown AbortError', new DOMException('aborted', 'AbortError'), 'network'],
    ['the client time-out without an error name', { message: 'AbortError: Network timeout', code: '', status: 0 }, 'network'],
    ['WebKit without network', { message: 'TypeError: Load failed' }, 'network'],
    ['Chromium without network', new TypeError('Failed to fetch'), 'network'],
    ['the developer switch', new TypeError('Forced offline (tvn_force_offline=1)'), 'network'],
    ['a missing parent', { code: '23503', message: 'insert or update on table "tours" violates foreign key constraint "f"', status: 409 }, 'permanent'],
    ['a missing required value', { code: '23502', message: 'null value in column "name" violates not-null constraint' }, 'permanent'],
    ['a duplicate', { code: '23505', message: 'duplicate key value violates unique constraint "tours_pkey"' }, 'permanent'],
    ['a bare HTTP 409', { message: 'Conflict', status: 409 }, 'permanent'],
    ['a server error', { message: 'Internal Server Error', status: 500 }, 'ordinary'],
    ['a row its rules refuse', { code: '42501', message: 'new row violates row-level security policy for table "tours"', status: 403 }, 'permanent'],
    ['a failed check', { code: '23514', message: 'new row for relation "tours" violates check constraint "tours_status"' }, 'permanent'],
  ])('%s', (_name, error, kind) => {
    const failure = describeFailure(error);
    const actual = isNetworkAbort(failure) ? 'network' : isPermanentFailure(failure) ? 'permanent' : 'ordinary';
    expect(actual).toBe(kind);
  });

  it('reads the message, else the code, else the text, else "Unknown error"', () => {
    expect(describeFailure({ message: 'm', code: 'c' }).message).toBe('m');
    expect(describeFailure({ message: '', code: 'c' }).message).toBe('c');
    expect(describeFailure('plain text').message).toBe('plain text');
    expect(describeFailure({}).message).toBe('Unknown error');
  });

  it('turns a create into an update only for a real duplicate, never for a missing parent answered 409', () => {
    expect(isDuplicateOnCreate(describeFailure({ code: '23505', message: 'duplicate key value', status: 409 }))).toBe(true);
    expect(isDuplicateOnCreate(describeFailure({ code: '409', message: 'x' }))).toBe(true);
    expect(isDuplicateOnCreate(describeFailure({ code: '23503', message: 'violates foreign key constraint', status: 409 }))).toBe(false);
  });

  it.each([
    ["Could not find the 'legacy_colour' column of 'tours' in the schema cache", 'legacy_colour'],
    ['column "mood" of relation "tours" does not exist', 'mood'],
    ['column mood does not exist', 'mood'],
    ['no column named here', 'named'],
    ['nothing to see', null],
    ['column "absent" of relation "tours" does not exist', 'absent'],
  ])('names the unknown column in %j and strips it when the record has it', (message, column) => {
    expect(unknownColumnName(message)).toBe(column);
    const record = { id: 't1', legacy_colour: 'red', mood: 'calm', named: 'x' };
    const stripped = stripUnknownColumn(record, message);
    if (column && column in record) {
      expect(stripped).toEqual(Object.fromEntries(Object.entries(record).filter(([name]) => name !== column)));
    } else {
      expect(stripped).toBeNull();
    }
  });

  it('finds the queued parent create from the backend details, else from the child fields', () => {
    const entry = (fields: Partial<SyncQueueEntry>): SyncQueueEntry => ({
      tableName: 'tours', operation: 'create', recordId: 't1', data: { id: 't1', artist_id: 'a1' }, timestamp: '', status: 'pending',
      retryCount: 0, lastError: null, lastKnownServerUpdatedAt: null, ...fields,
    });
    const child = entry({ localId: 2 });
    const parent = entry({ localId: 1, tableName: 'artists', recordId: 'a1', data: { id: 'a1' } });
    const withDetails = describeFailure({ code: '23503', message: 'fk', details: 'Key (artist_id)=(a1) is not present in table "artists".' });
    expect(isQueuedParentCreate(parent, child, withDetails)).toBe(true);
    expect(isQueuedParentCreate({ ...parent, tableName: 'venues' }, child, withDetails)).toBe(false);
    expect(isQueuedParentCreate(parent, child, describeFailure({ code: '23503', message: 'fk' }))).toBe(true);
    expect(isQueuedParentCreate({ ...parent, operation: 'update' }, child, withDetails)).toBe(false);
  });
});

describe('records on the wire', () => {
  it('drops local bookkeeping, sends numeric blanks and empty text as null, and leaves out local-only columns', () => {
    const local = { id: 'e1', amount: '', note: '', _pendingSync: true, _lastSyncedUpdatedAt: 'x', _localOnly: true, localId: 3 };
    expect(cleanRecordForServer('expenses', local)).toEqual({ id: 'e1', amount: null, note: '' });
    expect(recordForServer('expenses', local)).toEqual({ id: 'e1', amount: null, note: null });
    expect(recordForServer('salary_line_items', { id: 's1' })).toMatchObject({ show_day_rate: null, order: null });
    expect(recordForServer('tourvane_schedule_items', { id: 'i1', date: '2026-03-01', title: 'Doors' })).toEqual({ id: 'i1', title: 'Doors' });
  });
});
