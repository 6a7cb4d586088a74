import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Row } from '../../store/remote';
import { CONFLICTS } from '../../store/schema';
import { getSyncStatus, processQueue } from '../../store/sync/engine';
import { activeAdapter } from '../../store/offlineDb';
import { harnessForEachTest } from '../../store/sync/testing/engineHarness';
import { CLOSE_WHEN_EMPTY_MS, ConflictResolver } from './ConflictResolver';
import { openConflictResolver } from './conflictList';
import { fakeScreenPorts, renderWithProviders } from './testing';

const { harness: h, logs } = harnessForEachTest();

const BASE = '2026-03-01T09:00:00.000Z';
const mine: Row = {
  id: 'tour-1234-5678',
  name: 'Mine',
  city: 'Leeds',
  notes: '',
  updated_at: '2026-03-01T09:10:00.000Z',
  _lastSyncedUpdatedAt: BASE,
  _pendingSync: true,
};
const theirs: Row = { id: 'tour-1234-5678', name: 'Theirs', city: 'Leeds', notes: null, updated_at: '2026-03-01T09:30:00.000Z' };

/** A real conflict found by a drain of the real engine against the fake backend. */
async function conflictFound(): Promise<void> {
  h.fake.seed('tours', theirs);
  await h.putLocal('tours', mine);
  await h.queue({ tableName: 'tours', recordId: mine.id as string, operation: 'update', data: mine });
  await act(async () => {
    await processQueue();
  });
  expect(await h.conflicts()).toHaveLength(1);
}

beforeEach(() => {
  fakeScreenPorts();
});
afterEach(() => {
  cleanup();
});

async function openDialog() {
  const button = await screen.findByRole('button', { name: '1 conflict' });
  fireEvent.click(button);
  return within(await screen.findByRole('dialog'));
}

describe('ConflictResolver', () => {
  it('shows nothing without conflicts; the window event opens the dialog, which says the counter was stale', async () => {
    renderWithProviders(<ConflictResolver />);
    await act(async () => undefined);
    expect(screen.queryByRole('button', { name: /conflict/ })).toBeNull();

    act(() => openConflictResolver());
    const dialog = within(await screen.findByRole('dialog'));
    expect(dialog.getByText('Sync Conflicts (0)')).toBeTruthy();
    expect(dialog.getByText('No conflicts to resolve — the sync counter was out of date. Everything is up to date now.')).toBeTruthy();
    fireEvent.click(dialog.getAllByRole('button', { name: 'Close' })[0]);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('lists a conflict found by a drain and shows only the fields that really differ', async () => {
    renderWithProviders(<ConflictResolver />);
    await conflictFound();
    const dialog = await openDialog();
    expect(dialog.getByText('Sync Conflicts (1)')).toBeTruthy();
    expect(dialog.getByText('These records were changed both locally and on the server. Choose which version to keep.')).toBeTruthy();
    expect(dialog.getByText('tour-123...')).toBeTruthy();

    fireEvent.click(dialog.getByRole('button', { expanded: false }));
    expect(dialog.getByText('Your Version')).toBeTruthy();
    expect(dialog.getByText('Server Version')).toBeTruthy();
    const rows = dialog.getAllByRole('row').slice(1).map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent));
    expect(rows).toEqual([['name', 'Mine', 'Theirs']]);
  });

  it.each([
    ['Keep Mine', 'Mine', 'Mine'],
    ['Keep Server', 'Theirs', 'Theirs'],
  ])('"%s" settles through the engine, and the dialog closes itself 1.2 s after the last one', async (choice, localName, serverName) => {
    renderWithProviders(<ConflictResolver />);
    await conflictFound();
    const dialog = await openDialog();
    fireEvent.click(dialog.getByRole('button', { expanded: false }));
    await act(async () => fireEvent.click(dialog.getByRole('button', { name: choice })));

    await waitFor(() => expect(screen.getByText('Sync Conflicts (0)')).toBeTruthy());
    // Taken as soon as the list is seen empty: the checks below may take a while on a loaded machine.
    const emptiedAt = Date.now();
    expect(await h.conflicts()).toEqual([]);
    expect(await h.entries()).toEqual([]);
    expect(await h.local('tours', mine.id as string)).toMatchObject({ name: localName, _pendingSync: false });
    expect(h.fake.row('tours', mine.id as string)).toMatchObject({ name: serverName });
    expect(getSyncStatus().conflicts).toBe(0);

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull(), { timeout: 3000 });
    expect(Date.now() - emptiedAt).toBeGreaterThanOrEqual(CLOSE_WHEN_EMPTY_MS - 100);
  });

  it('a refused "Keep Mine" keeps the conflict and enables the buttons again', async () => {
    renderWithProviders(<ConflictResolver />);
    await conflictFound();
    h.fake.fail({ operation: 'update', table: 'tours', error: { code: '42501', message: 'new row violates row-level security policy', status: 403 } });
    const dialog = await openDialog();
    fireEvent.click(dialog.getByRole('button', { expanded: false }));
    await act(async () => fireEvent.click(dialog.getByRole('button', { name: 'Keep Mine' })));

    await waitFor(() => expect(logs().some((line) => line.startsWith('Failed to resolve conflict:'))).toBe(true));
    expect((dialog.getByRole('button', { name: 'Keep Mine' }) as HTMLButtonElement).disabled).toBe(false);
    expect((dialog.getByRole('button', { name: 'Keep Server' }) as HTMLButtonElement).disabled).toBe(false);
    expect(await h.conflicts()).toHaveLength(1);
    expect(await screen.findByText(/The server refused your version/)).toBeTruthy();
  });

  it('a conflict that differs only in bookkeeping disappears without the user', async () => {
    const store = await activeAdapter();
    await h.putLocal('tours', mine);
    await h.queue({ tableName: 'tours', recordId: mine.id as string, operation: 'update', data: mine, status: 'conflicted' });
    await store.add(CONFLICTS, {
      tableName: 'tours',
      recordId: mine.id,
      // Stored as JSON text, as some stores keep it; the same content apart from timestamps and empty-vs-null.
      localVersion: JSON.stringify({ ...mine, name: 'Same' }),
      serverVersion: JSON.stringify({ ...theirs, name: 'Same' }),
      detectedAt: '2026-03-01T09:31:00.000Z',
    });

    renderWithProviders(<ConflictResolver />);
    await waitFor(() => expect(logs()).toContain('[ConflictResolver] Auto-cleaned 1 spurious conflicts'));
    expect(await h.conflicts()).toEqual([]);
    expect(await h.entries()).toEqual([]);
    expect(await h.local('tours', mine.id as string)).toMatchObject({ _pendingSync: false, _lastSyncedUpdatedAt: theirs.updated_at });
    expect(screen.queryByRole('button', { name: /conflict/ })).toBeNull();
  });
});
