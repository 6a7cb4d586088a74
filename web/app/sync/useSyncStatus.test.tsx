import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { refreshSyncStatus } from '../../store/sync/engine';
import { harnessForEachTest } from '../../store/sync/testing/engineHarness';
import { useSyncStatus } from './useSyncStatus';

const { harness: h } = harnessForEachTest();

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('useSyncStatus', () => {
  it('follows the engine status and the platform flag; coming back online drains the queue', async () => {
    const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const { result } = renderHook(() => useSyncStatus());
    expect(result.current.isOnline).toBe(false);

    await h.queue({ tableName: 'expenses', operation: 'create', recordId: 'e1', data: { id: 'e1', amount: 3 } });
    await act(async () => {
      await refreshSyncStatus();
    });
    expect(result.current).toMatchObject({ pending: 1, failed: 0, conflicts: 0, syncing: false, lastError: null });

    online.mockReturnValue(true);
    await act(async () => window.dispatchEvent(new Event('online')));
    expect(result.current.isOnline).toBe(true);
    await waitFor(() => expect(result.current.pending).toBe(0));
    expect(h.fake.row('expenses', 'e1')).toMatchObject({ amount: 3 });

    await act(async () => window.dispatchEvent(new Event('offline')));
    expect(result.current.isOnline).toBe(false);
  });
});
