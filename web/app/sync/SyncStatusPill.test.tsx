import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { updateSyncStatus } from '../../store/sync/syncStatus';
import { refreshSyncStatus } from '../../store/sync/engine';
import { harnessForEachTest } from '../../store/sync/testing/engineHarness';
import { SyncStatusPill } from './SyncStatusPill';
import { REACHABILITY_POLL_MS } from './useBackendReachable';
import { fakeScreenPorts, renderWithProviders, type ScreenPortsDouble } from './testing';

const { harness: h } = harnessForEachTest();
let ports: ScreenPortsDouble;

beforeEach(() => {
  ports = fakeScreenPorts();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function pill(): HTMLElement | null {
  return screen.queryByTitle("Click to see what's queued");
}

describe('SyncStatusPill states', () => {
  it.each([
    ['one failure shows red even offline', { failed: 1, pending: 2 }, false, 'failed', '1 sync failure'],
    ['offline with three queued', { pending: 3 }, false, 'offline', 'Offline · 3 queued'],
    ['offline with nothing queued', {}, false, 'offline', 'Offline'],
    ['syncing with pending', { syncing: true, pending: 2 }, true, 'syncing', 'Syncing (2)'],
    ['syncing with nothing pending', { syncing: true }, true, 'syncing', 'Syncing…'],
    ['queued', { pending: 4 }, true, 'queued', '4 queued'],
  ])('%s', async (_name, status, reachable, kind, label) => {
    ports.reachable = reachable;
    renderWithProviders(<SyncStatusPill lightMode />);
    act(() => updateSyncStatus({ syncing: false, pending: 0, failed: 0, conflicts: 0, ...status }));
    await waitFor(() => expect(pill()?.getAttribute('data-state-kind')).toBe(kind));
    expect(pill()?.textContent).toBe(label);
  });

  it('is hidden with nothing pending, failed or syncing and the backend reachable', async () => {
    renderWithProviders(<SyncStatusPill />);
    await act(async () => undefined);
    expect(pill()).toBeNull();
  });

  it('shows only the icon when compact, with the label for assistive technology', async () => {
    renderWithProviders(<SyncStatusPill compact />);
    act(() => updateSyncStatus({ pending: 2 }));
    await waitFor(() => expect(pill()).not.toBeNull());
    expect(pill()?.textContent).toBe('');
    expect(pill()?.getAttribute('aria-label')).toBe('2 queued');
  });

  it('asks for reachability at mount, every 15 s and on "online"; "offline" is believed at once', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    renderWithProviders(<SyncStatusPill />);
    act(() => updateSyncStatus({ pending: 1 }));
    await waitFor(() => expect(pill()?.textContent).toBe('1 queued'));
    expect(ports.checkReachable).toHaveBeenCalledTimes(1);

    ports.reachable = false;
    await act(async () => vi.advanceTimersByTime(REACHABILITY_POLL_MS));
    expect(ports.checkReachable).toHaveBeenCalledTimes(2);
    await waitFor(() => expect(pill()?.textContent).toBe('Offline · 1 queued'));

    ports.reachable = true;
    await act(async () => window.dispatchEvent(new Event('online')));
    expect(ports.checkReachable).toHaveBeenCalledTimes(3);
    await waitFor(() => expect(pill()?.textContent).toBe('1 queued'));

    await act(async () => window.dispatchEvent(new Event('offline')));
    expect(pill()?.textContent).toBe('Offline · 1 queued');
  });
});

describe('SyncStatusPill popover', () => {
  async function openWithQueue() {
    h.network.reachable = false; // keep the drain away: the list must stay as queued
    await h.queue({ tableName: 'tours', operation: 'update', recordId: 'tour-0001-aaaa', status: 'failed', retryCount: 5, lastError: 'violates foreign key constraint "x"' });
    await h.queue({ tableName: 'expenses', operation: 'create', recordId: 'exp-0002-bbbb' });
    await h.queue({ tableName: 'tours', operation: 'update', recordId: 'tour-0003-cccc', status: 'conflicted' });
    await act(async () => {
      await refreshSyncStatus();
    });
    renderWithProviders(<SyncStatusPill />);
    await waitFor(() => expect(pill()).not.toBeNull());
    fireEvent.click(pill() as HTMLElement);
    const popover = within(await screen.findByRole('dialog'));
    await popover.findByRole('list', { name: 'Queued items' });
    return popover;
  }

  it('lists the queue pending first, with the counts and the retry button while failures exist', async () => {
    const popover = await openWithQueue();
    expect(popover.getByText('Sync queue')).toBeTruthy();
    expect(popover.getByText('1 pending · 1 failed · 1 conflicted')).toBeTruthy();
    expect(popover.getByRole('button', { name: 'Retry all' })).toBeTruthy();
    expect(popover.queryByRole('button', { name: 'Sync now' })).toBeNull();
    const items = within(popover.getByRole('list', { name: 'Queued items' }))
      .getAllByRole('listitem')
      .map((item) => item.textContent);
    expect(items[0]).toMatch(/^CREATEexpensespendingid exp-0002… · \d+[smhd] ago$/);
    expect(items[1]).toContain('failed · 5 retries');
    expect(items[1]).toContain('violates foreign key constraint "x"');
    expect(items[2]).toContain('conflicted');
  });

  it('names a record that could not be sent with its reason in words, and Discard gives it up after asking', async () => {
    const popover = await openWithQueue();
    const notSent = within(await popover.findByRole('list', { name: 'Records not sent' }));
    expect(notSent.getByRole('alert').textContent).toBe('A tour could not be sentA record it belongs to is no longer on the server.Discard it.Discard');
    const queued = within(popover.getByRole('list', { name: 'Queued items' })).getAllByRole('listitem');
    expect(queued[1].textContent).toContain('A tour: A record it belongs to is no longer on the server');

    await act(async () => fireEvent.click(notSent.getByRole('button', { name: 'Discard' })));
    expect(await screen.findByText("Discard the unsent changes of a tour? The server's version comes back at the next synchronisation.")).toBeTruthy();
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'OK' })));
    await waitFor(async () => expect((await h.entries()).map((entry) => entry.recordId)).toEqual(['exp-0002-bbbb', 'tour-0003-cccc']));
    expect(await screen.findByText('Discarded 1 record')).toBeTruthy();
  });

  it('declining "Clear all" leaves the queue untouched; accepting clears it and says so', async () => {
    const popover = await openWithQueue();
    fireEvent.click(popover.getByRole('button', { name: 'Clear all' }));
    expect(await screen.findByText('Clear ALL queued items? Unsent edits will be lost permanently.')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' })));
    expect(await h.entries()).toHaveLength(3);

    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    fireEvent.click(popover.getByRole('button', { name: 'Clear all' }));
    await screen.findByRole('alertdialog');
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'OK' })));
    await waitFor(async () => expect(await h.entries()).toHaveLength(0));
    expect(await screen.findByText('Queue cleared')).toBeTruthy();
  });

  it('"Clear stuck" asks first, saying what goes from this device, then removes it and tells how many', async () => {
    const popover = await openWithQueue();
    await act(async () => fireEvent.click(popover.getByRole('button', { name: 'Clear stuck' })));
    expect(
      await screen.findByText(
        'Clear 1 stuck item? It can never be sent: the unsent edits are removed from this device, and records created only here are deleted with them.',
      ),
    ).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' })));
    expect(await h.entries()).toHaveLength(3);
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    await act(async () => fireEvent.click(popover.getByRole('button', { name: 'Clear stuck' })));
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'OK' })));
    expect(await screen.findByText('Cleared 1 stuck item')).toBeTruthy();
    expect((await h.entries()).map((entry) => entry.recordId).sort()).toEqual(['exp-0002-bbbb', 'tour-0003-cccc']);
  });

  it('"Retry all" gives failed entries a fresh start and says so', async () => {
    const popover = await openWithQueue();
    await act(async () => fireEvent.click(popover.getByRole('button', { name: 'Retry all' })));
    expect(await screen.findByText('Retrying queued items')).toBeTruthy();
    await waitFor(async () => expect((await h.entries()).map((entry) => entry.status)).toEqual(['pending', 'pending', 'pending']));
  });

  it('"Sync now" drains the pending queue when nothing failed', async () => {
    h.network.reachable = true;
    h.fake.seed('expenses', { id: 'exp-9' });
    await h.queue({ tableName: 'expenses', operation: 'create', recordId: 'exp-10', data: { id: 'exp-10', amount: 5 } });
    await act(async () => {
      await refreshSyncStatus();
    });
    renderWithProviders(<SyncStatusPill />);
    await waitFor(() => expect(pill()?.textContent).toBe('1 queued'));
    fireEvent.click(pill() as HTMLElement);
    const popover = within(await screen.findByRole('dialog'));
    await act(async () => fireEvent.click(popover.getByRole('button', { name: 'Sync now' })));
    expect(await screen.findByText('Forcing sync')).toBeTruthy();
    await waitFor(async () => expect(await h.entries()).toHaveLength(0));
    expect(h.fake.row('expenses', 'exp-10')).toMatchObject({ amount: 5 });
  });

  it('an empty queue says so', async () => {
    act(() => updateSyncStatus({ pending: 2 }));
    h.network.reachable = false;
    renderWithProviders(<SyncStatusPill />);
    await waitFor(() => expect(pill()).not.toBeNull());
    fireEvent.click(pill() as HTMLElement);
    expect(
      await screen.findByText('Queue is empty. If the counter above still shows items, it may be stale — close and reopen the app.'),
    ).toBeTruthy();
  });
});
