import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { activeAdapter } from '../../store/offlineDb';
import { CONFLICTS } from '../../store/schema';
import { refreshSyncStatus } from '../../store/sync/engine';
import { updateInitialSyncProgress, resetInitialSyncProgressForTests } from '../../store/sync/initialSyncProgress';
import { configureSyncEngine } from '../../store/sync/engineContext';
import { onInitialSyncProgress } from '../../store/sync/initialSyncProgress';
import { updateSyncStatus } from '../../store/sync/syncStatus';
import { harnessForEachTest } from '../../store/sync/testing/engineHarness';
import { OPEN_CONFLICT_RESOLVER_EVENT } from './conflictList';
import { SyncQueue } from './SyncQueue';
import { BADGE_TOOLTIPS } from './syncQueueTexts';
import { fakeScreenPorts, renderWithProviders, type ScreenPortsDouble } from './testing';

const { harness: h } = harnessForEachTest();
let ports: ScreenPortsDouble;

beforeEach(() => {
  ports = fakeScreenPorts();
  h.network.reachable = false; // no drain may change the queue under the test
});
afterEach(() => {
  cleanup();
  resetInitialSyncProgressForTests();
});

async function withFailedEntry(): Promise<void> {
  await h.queue({ tableName: 'expenses', operation: 'create', recordId: 'e1', status: 'failed', retryCount: 5, lastError: 'violates foreign key constraint "f"' });
  await h.queue({ tableName: 'tours', operation: 'update', recordId: 't1' });
  await act(async () => {
    await refreshSyncStatus();
  });
}

async function openOptions(): Promise<void> {
  fireEvent.click(await screen.findByRole('button', { name: /failed to sync — click for options/ }));
}

describe('SyncQueue badge', () => {
  it('stays hidden while nothing failed', async () => {
    await h.queue({ tableName: 'tours', operation: 'update', recordId: 't1' });
    await act(async () => {
      await refreshSyncStatus();
    });
    const { container } = renderWithProviders(<SyncQueue />);
    await act(async () => undefined);
    expect(container.querySelector('.fixed')).toBeNull();
  });

  it('shows the first synchronisation\'s progress', async () => {
    configureSyncEngine({ onInitialSyncProgress });
    renderWithProviders(<SyncQueue />);
    act(() => updateInitialSyncProgress({ inProgress: true, total: 8, completed: 3, current: 'Loading tours' }));
    expect(await screen.findByText('Preparing offline data... 38%')).toBeTruthy();
    expect(screen.getByText('Loading tours')).toBeTruthy();
    expect(screen.queryByText(/records? saved/)).toBeNull();
    act(() => updateInitialSyncProgress({ records: 2000 }));
    expect(screen.getByText('2,000 records saved')).toBeTruthy();
  });

  it('names the failures and offers the tools; the conflict tool only with conflicts', async () => {
    await withFailedEntry();
    renderWithProviders(<SyncQueue />);
    await openOptions();
    expect(screen.getByText('1 failed to sync — click for options')).toBeTruthy();
    const titles = [BADGE_TOOLTIPS.details, BADGE_TOOLTIPS.retry, BADGE_TOOLTIPS.clearOrphaned, BADGE_TOOLTIPS.clearAll];
    for (const title of titles) expect(screen.getByTitle(title)).toBeTruthy();
    expect(screen.queryByTitle(BADGE_TOOLTIPS.resolve)).toBeNull();
    act(() => updateSyncStatus({ conflicts: 2 }));
    expect(screen.getByTitle(BADGE_TOOLTIPS.resolve)).toBeTruthy();
  });

  it('details copy the diagnostic and show the report', async () => {
    await withFailedEntry();
    renderWithProviders(<SyncQueue />);
    await openOptions();
    await act(async () => fireEvent.click(screen.getByTitle(BADGE_TOOLTIPS.details)));
    await waitFor(() => expect(ports.messages).toHaveLength(1));
    expect(ports.messages[0]).toContain('✗ Failed: 1\n');
    // The failed record in the user's words: which record, why, and the way out.
    expect(ports.messages[0]).toContain('• expenses (create) — An expense: A record it belongs to is no longer on the server.\n   Discard it.\n');
    expect(ports.messages[0]).toContain('📋 Full diagnostic COPIED to clipboard — paste it to support@example.test.');
    expect(JSON.parse(ports.copied[0])).toMatchObject({ counts: { queuePending: 1, queueFailed: 1, queueConflicted: 0, resolverConflicts: 0 } });
  });

  it('with conflict records the details ask to settle them and open the conflict dialog', async () => {
    await withFailedEntry();
    await (await activeAdapter()).add(CONFLICTS, { tableName: 'tours', recordId: 't1', localVersion: { a: 1 }, serverVersion: { a: 2 }, detectedAt: 'x' });
    let opened = 0;
    const onOpen = () => (opened += 1);
    window.addEventListener(OPEN_CONFLICT_RESOLVER_EVENT, onOpen);
    try {
      renderWithProviders(<SyncQueue />);
      await openOptions();
      await act(async () => fireEvent.click(screen.getByTitle(BADGE_TOOLTIPS.details)));
      expect(await screen.findByText(/Resolve 1 conflict now\?$/)).toBeTruthy();
      await act(async () => fireEvent.click(screen.getByRole('button', { name: 'OK' })));
      await waitFor(() => expect(opened).toBe(1));
    } finally {
      window.removeEventListener(OPEN_CONFLICT_RESOLVER_EVENT, onOpen);
    }
  });

  it('resolving with only conflicted entries left puts them back in the queue', async () => {
    await withFailedEntry();
    await h.queue({ tableName: 'tours', operation: 'update', recordId: 't2', status: 'conflicted', lastError: 'Conflict detected' });
    renderWithProviders(<SyncQueue />);
    act(() => updateSyncStatus({ conflicts: 1 }));
    await openOptions();
    await act(async () => fireEvent.click(screen.getByTitle(BADGE_TOOLTIPS.resolve)));
    await waitFor(() => expect(ports.messages).toEqual(["Cleared 1 stuck queue entry — they'll re-sync automatically. Counter refreshed."]));
    expect((await h.entries()).find((entry) => entry.recordId === 't2')).toMatchObject({ status: 'pending', retryCount: 0, lastError: null });
  });

  it.each([
    ['declined', 'Cancel', 2, []],
    ['accepted', 'OK', 0, ['Sync state cleared. The counter will stay at 0 until the next edit.']],
  ])('a stale conflict counter offers to clear all sync state (%s)', async (_name, answer, left, messages) => {
    await withFailedEntry();
    renderWithProviders(<SyncQueue />);
    act(() => updateSyncStatus({ conflicts: 3 }));
    await openOptions();
    await act(async () => fireEvent.click(screen.getByTitle(BADGE_TOOLTIPS.resolve)));
    expect((await screen.findByRole('alertdialog')).textContent).toContain(
      'No conflicts left to resolve — the counter was out of date and has been refreshed.\n\nIf the counter keeps growing after this, tap OK to clear ALL sync state (queue + conflicts). This removes 2 unsent edits from this device; they are not on the server and cannot be recovered. Cancel keeps them queued.',
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: answer })));
    await waitFor(() => expect(ports.messages).toEqual(messages));
    expect(await h.entries()).toHaveLength(left);
  });

  it.each([
    ['Cancel', [], ['e1', 't1']],
    ['OK', ['Cleared 1 orphaned items (references to deleted records).'], ['t1']],
  ])('clearing orphaned items says what goes from this device, then reports how many went (%s)', async (answer, messages, left) => {
    await withFailedEntry();
    renderWithProviders(<SyncQueue />);
    await openOptions();
    await act(async () => fireEvent.click(screen.getByTitle(BADGE_TOOLTIPS.clearOrphaned)));
    expect((await screen.findByRole('alertdialog')).textContent).toContain(
      'Clear 1 stuck item? It can never be sent: the unsent edits are removed from this device, and records created only here are deleted with them.',
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: answer })));
    await waitFor(() => expect(ports.messages).toEqual(messages));
    expect((await h.entries()).map((entry) => entry.recordId).sort()).toEqual(left);
  });

  it.each([
    ['Cancel', 2],
    ['OK', 0],
  ])('"Clear all pending" asks first (%s)', async (answer, left) => {
    await withFailedEntry();
    renderWithProviders(<SyncQueue />);
    await openOptions();
    await act(async () => fireEvent.click(screen.getByTitle(BADGE_TOOLTIPS.clearAll)));
    expect(await screen.findByText('This will discard all pending changes. Are you sure?')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: answer })));
    await waitFor(async () => expect(await h.entries()).toHaveLength(left));
  });

  it('"Retry failed items" gives the failed entries a fresh start', async () => {
    await withFailedEntry();
    renderWithProviders(<SyncQueue />);
    await openOptions();
    await act(async () => fireEvent.click(screen.getByTitle(BADGE_TOOLTIPS.retry)));
    await waitFor(async () => expect((await h.entries()).every((entry) => entry.status === 'pending' && entry.retryCount === 0)).toBe(true));
  });
});
