import { describe, expect, it } from 'vitest';
import type { SyncQueueEntry } from '../../store/adapters/contract';
import { displayValue, fieldDifferences, versionForDisplay } from './conflictFields';
import { buildDiagnostic } from './diagnostic';
import { pillState } from './pillState';
import { entryLines, orderForDisplay, queueSummaryLine } from './queueList';
import { relativeTime } from './relativeTime';
import {
  badgeLabel,
  clearAllSyncStateQuestion,
  clearStuckQuestion,
  detailsText,
  orphansClearedMessage,
  progressLine,
  recordsLine,
  staleConflictsMessage,
} from './syncQueueTexts';

const NOW = Date.parse('2026-03-10T12:00:00.000Z');

function entry(changes: Partial<SyncQueueEntry>): SyncQueueEntry {
  return {
    localId: 1,
    tableName: 'tours',
    operation: 'update',
    recordId: 'abcdef0123456789',
    data: {},
    timestamp: '2026-03-10T11:59:00.000Z',
    status: 'pending',
    retryCount: 0,
    lastError: null,
    lastKnownServerUpdatedAt: null,
    ...changes,
  };
}

describe('pillState', () => {
  it.each([
    ['one failure, even offline', { failed: 1, pending: 3, syncing: true, reachable: false }, { kind: 'failed', label: '1 sync failure' }],
    ['several failures', { failed: 4, pending: 0, syncing: false, reachable: true }, { kind: 'failed', label: '4 sync failures' }],
    ['offline with queued edits', { failed: 0, pending: 3, syncing: false, reachable: false }, { kind: 'offline', label: 'Offline · 3 queued' }],
    ['offline with nothing queued', { failed: 0, pending: 0, syncing: true, reachable: false }, { kind: 'offline', label: 'Offline' }],
    ['syncing with pending', { failed: 0, pending: 2, syncing: true, reachable: true }, { kind: 'syncing', label: 'Syncing (2)' }],
    ['syncing with nothing pending', { failed: 0, pending: 0, syncing: true, reachable: true }, { kind: 'syncing', label: 'Syncing…' }],
    ['queued', { failed: 0, pending: 5, syncing: false, reachable: true }, { kind: 'queued', label: '5 queued' }],
    ['all sent', { failed: 0, pending: 0, syncing: false, reachable: true }, null],
  ])('%s', (_name, inputs, expected) => {
    expect(pillState(inputs)).toEqual(expected);
  });
});

describe('relativeTime', () => {
  it.each([
    [0, '0s ago'],
    [59_999, '59s ago'],
    [60_000, '1m ago'],
    [3_599_000, '59m ago'],
    [3_600_000, '1h ago'],
    [86_399_000, '23h ago'],
    [86_400_000 * 3, '3d ago'],
    [-5_000, '0s ago'],
  ])('%i ms ago reads %s', (age, text) => {
    expect(relativeTime(new Date(NOW - age).toISOString(), NOW)).toBe(text);
  });
});

describe('queue list', () => {
  it('orders pending, failed, conflicted, then others, oldest first within each', () => {
    const entries = [
      entry({ localId: 1, status: 'conflicted', timestamp: '2026-03-10T10:00:00.000Z' }),
      entry({ localId: 2, status: 'failed', timestamp: '2026-03-10T11:00:00.000Z' }),
      entry({ localId: 3, status: 'pending', timestamp: '2026-03-10T11:30:00.000Z' }),
      entry({ localId: 4, status: 'weird' as SyncQueueEntry['status'], timestamp: '2026-03-10T09:00:00.000Z' }),
      entry({ localId: 5, status: 'pending', timestamp: '2026-03-10T10:30:00.000Z' }),
      entry({ localId: 6, status: 'failed', timestamp: '2026-03-10T08:00:00.000Z' }),
    ];
    expect(orderForDisplay(entries).map((e) => e.localId)).toEqual([5, 3, 6, 2, 1, 4]);
  });

  it.each([
    [{ pending: 0, failed: 0, conflicted: 0 }, 'Nothing waiting to send.'],
    [{ pending: 2, failed: 1, conflicted: 0 }, '2 pending · 1 failed · 0 conflicted'],
  ])('summary %o', (counts, line) => {
    expect(queueSummaryLine(counts)).toBe(line);
  });

  it('describes an entry with retries and a long error cut at 180 characters', () => {
    const lines = entryLines(entry({ operation: 'create', status: 'failed', retryCount: 5, lastError: 'x'.repeat(200) }), NOW);
    expect(lines).toEqual({
      operation: 'CREATE',
      table: 'tours',
      status: 'failed · 5 retries',
      identity: 'id abcdef01… · 1m ago',
      error: 'x'.repeat(180) + '…',
    });
    expect(entryLines(entry({ lastError: 'short' }), NOW)).toMatchObject({ status: 'pending', error: 'short' });
  });
});

describe('badge texts', () => {
  it.each([
    [{ isOnline: true, syncing: false, pending: 0, failed: 0 }, null],
    [{ isOnline: false, syncing: false, pending: 0, failed: 1 }, 'Offline'],
    [{ isOnline: false, syncing: false, pending: 1, failed: 1 }, 'Offline — 1 change pending'],
    [{ isOnline: false, syncing: true, pending: 3, failed: 2 }, 'Offline — 3 changes pending'],
    [{ isOnline: true, syncing: true, pending: 1, failed: 2 }, 'Syncing 1 change...'],
    [{ isOnline: true, syncing: true, pending: 4, failed: 2 }, 'Syncing 4 changes...'],
    [{ isOnline: true, syncing: false, pending: 4, failed: 2 }, '2 failed to sync — click for options'],
  ])('%o reads %s', (inputs, label) => {
    expect(badgeLabel(inputs)).toBe(label);
  });

  it.each([
    [{ total: 0, completed: 0 }, 'Preparing offline data... 0%'],
    [{ total: 3, completed: 1 }, 'Preparing offline data... 33%'],
    [{ total: 8, completed: 8 }, 'Preparing offline data... 100%'],
  ])('progress %o', (counts, line) => {
    expect(progressLine({ ...counts, current: '', inProgress: true })).toBe(line);
  });

  it.each([
    [undefined, null],
    [0, null],
    [1, '1 record saved'],
    [12000, '12,000 records saved'],
  ])('records saved %s', (records, line) => {
    expect(recordsLine({ total: 36, completed: 4, current: '', inProgress: true, records })).toBe(line);
  });

  it('writes the details report line by line, asking to settle conflicts when records exist', () => {
    const entries = [
      entry({ status: 'pending' }),
      entry({ status: 'failed', tableName: 'expenses', operation: 'create', lastError: 'boom' }),
      entry({ status: 'failed', tableName: 'venues', lastError: null }),
      entry({ status: 'conflicted' }),
    ];
    expect(detailsText({ entries, copied: true, supportEmail: 'help@example.test', conflictRecords: 1 }).split('\n')).toEqual([
      'Sync Queue Status:',
      '',
      '✓ Pending: 1',
      '✗ Failed: 2',
      '⚠ Conflicts: 1',
      '',
      'Failed items:',
      '• expenses (create): boom',
      '• venues (update): Unknown error',
      '',
      '📋 Full diagnostic COPIED to clipboard — paste it to help@example.test.',
      '',
      'Resolve 1 conflict now?',
    ]);
    const plain = detailsText({ entries: [], copied: false, supportEmail: 'x', conflictRecords: 0 }).split('\n');
    expect(plain.slice(6)).toEqual(['Failed items:', 'No failures', '', '(Could not copy diagnostic — full details are logged to browser console.)']);
  });

  it.each([
    [0, 'No conflicts left to resolve — the counter was out of date and has been refreshed.'],
    [1, "Cleared 1 stuck queue entry — they'll re-sync automatically. Counter refreshed."],
    [3, "Cleared 3 stuck queue entries — they'll re-sync automatically. Counter refreshed."],
  ])('stale conflict message for %i re-queued entries', (count, message) => {
    expect(staleConflictsMessage(count)).toBe(message);
  });

  it.each([
    [0, 'No orphaned items found.'],
    [2, 'Cleared 2 orphaned items (references to deleted records).'],
  ])('orphan message for %i', (count, message) => {
    expect(orphansClearedMessage(count)).toBe(message);
  });

  const lead = 'If the counter keeps growing after this, tap OK to clear ALL sync state (queue + conflicts).';
  it.each([
    [0, lead + ' Nothing unsent is waiting on this device.'],
    [1, lead + ' This removes 1 unsent edit from this device; it is not on the server and cannot be recovered. Cancel keeps it queued.'],
    [3, lead + ' This removes 3 unsent edits from this device; they are not on the server and cannot be recovered. Cancel keeps them queued.'],
  ])('clearing all sync state with %i unsent edits says what leaves this device', (unsent, question) => {
    expect(clearAllSyncStateQuestion(unsent)).toBe(question);
  });

  it.each([
    [1, 'Clear 1 stuck item? It can never be sent: the unsent edits are removed from this device, and records created only here are deleted with them.'],
    [2, 'Clear 2 stuck items? They can never be sent: the unsent edits are removed from this device, and records created only here are deleted with them.'],
  ])('clearing %i stuck items asks first', (count, question) => {
    expect(clearStuckQuestion(count)).toBe(question);
  });
});

describe('diagnostic', () => {
  it('holds the counts, the last drain, the queue and the conflicts as indented JSON', () => {
    const text = buildDiagnostic({
      entries: [entry({ status: 'failed', retryCount: 5, lastError: 'boom' }), entry({ status: 'conflicted' })],
      conflicts: [{ id: 7, tableName: 'tours', recordId: 't1', localVersion: { a: 1 }, serverVersion: { a: 2 }, detectedAt: 'then' }],
      online: false,
      userAgent: 'agent',
      lastDrain: null,
      capturedAt: 'now',
    });
    expect(text).toContain('\n  "counts"');
    expect(JSON.parse(text)).toEqual({
      capturedAt: 'now',
      userAgent: 'agent',
      online: false,
      counts: { queuePending: 0, queueFailed: 1, queueConflicted: 1, resolverConflicts: 1 },
      lastDrain: null,
      queue: [
        { table: 'tours', operation: 'update', recordId: 'abcdef0123456789', status: 'failed', retryCount: 5, lastError: 'boom', timestamp: '2026-03-10T11:59:00.000Z' },
        { table: 'tours', operation: 'update', recordId: 'abcdef0123456789', status: 'conflicted', retryCount: 0, lastError: null, timestamp: '2026-03-10T11:59:00.000Z' },
      ],
      conflicts: [{ id: 7, table: 'tours', recordId: 't1', detectedAt: 'then', localVersion: { a: 1 }, serverVersion: { a: 2 } }],
    });
  });
});

describe('conflict field differences', () => {
  it('lists only real differences, sorted, without bookkeeping or digit-only fields', () => {
    const local = {
      id: 't1',
      name: 'Mine',
      notes: '',
      city: 'Leeds',
      '0': 'x',
      _pendingSync: true,
      updated_at: '2026-03-01T09:10:00.000Z',
      start_at: '2026-03-01T09:00:00Z',
      meta: { b: 1, a: 2 },
      budget: 5,
    };
    const server = {
      id: 't1',
      name: 'Theirs',
      city: 'Leeds',
      updated_at: '2026-03-01T09:30:00.000Z',
      start_at: '2026-03-01T09:00:00.000Z',
      meta: { a: 2, b: 1 },
      budget: null,
      extra: 'new',
    };
    expect(fieldDifferences(local, server)).toEqual([
      { field: 'budget', local: 5, server: null },
      { field: 'extra', local: undefined, server: 'new' },
      { field: 'name', local: 'Mine', server: 'Theirs' },
    ]);
  });

  it.each([
    ['JSON text', '{"a":1}', { a: 1 }],
    ['text that does not parse', 'not json', { value: 'not json' }],
    ['a record', { b: 2 }, { b: 2 }],
    ['nothing', null, null],
  ])('shows a version stored as %s', (_name, stored, shown) => {
    expect(versionForDisplay(stored)).toEqual(shown);
  });

  it.each([
    [null, null],
    ['', null],
    [undefined, null],
    [0, '0'],
    [false, 'false'],
    [{ a: 1 }, '{"a":1}'],
  ])('displays %o as %o', (value, text) => {
    expect(displayValue(value)).toBe(text);
  });
});
