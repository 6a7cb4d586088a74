// The background refresh of a row against an entity write made while the refresh was looking at the local copy.
import { describe, expect, it, vi } from 'vitest';
import { entityTestbed, STORE_KINDS } from './testing/entityTestbed';

const setup = entityTestbed();
const T0 = '2026-01-01T00:00:00.000Z';

describe('a background refresh and an edit made meanwhile', () => {
  it.each(STORE_KINDS)('never puts the older server row over the edit, whichever reaches the %s copy first', async (kind) => {
    const { remote, net, offline } = await setup(kind);
    remote.seed('tours', { id: 't1', name: 'Spring', updated_at: T0 });
    net.reachable = false; // the edit stays queued: only the local copy matters here
    const adapter = await offline.activeAdapter();
    await adapter.put('tours', { id: 't1', name: 'Spring', updated_at: T0, _pendingSync: false, _lastSyncedUpdatedAt: T0 });

    // The refresh reads the local copy, then is held before it decides, while the edit is made.
    let holdRefresh: () => void = () => undefined;
    const held = new Promise<void>((resolve) => {
      holdRefresh = resolve;
    });
    const get = adapter.get.bind(adapter);
    let first = true;
    vi.spyOn(adapter, 'get').mockImplementation(async (table: string, id: unknown) => {
      const answer = await get(table, id as string);
      if (first && table === 'tours') {
        first = false;
        await held;
      }
      return answer;
    });
    const { refreshRowInBackground } = await import('./cacheRefresh');
    const { settleBackgroundWork } = await import('./background');
    const { createEntityWrites } = await import('./entityWrites');
    refreshRowInBackground('tours', 't1');
    await vi.waitFor(() => expect(first).toBe(false));
    const edit = createEntityWrites('tours').update('t1', { name: 'Autumn' });
    // The edit either lands now (and the refresh must then leave it alone) or waits for the refresh to finish.
    await Promise.race([edit, new Promise((resolve) => setTimeout(resolve, 100))]);
    holdRefresh();
    await edit;
    await settleBackgroundWork();

    expect(await get('tours', 't1')).toMatchObject({ name: 'Autumn', _pendingSync: true });
  });
});
