import { describe, expect, it } from 'vitest';
import { enqueueSyncOperation } from './engine';
import { awaitsFirstSend } from './refusals';
import { harnessForEachTest } from './testing/engineHarness';

const { harness: h } = harnessForEachTest();

describe('whether the backend has a record yet', () => {
  it('is only so while the record\'s own create waits in the queue', async () => {
    h.network.online = false;
    await enqueueSyncOperation('artists', 'update', 'known', { id: 'known', name: 'Edited' });
    await enqueueSyncOperation('artists', 'create', 'new', { id: 'new', name: 'Made here', _lastSyncedUpdatedAt: null });
    await enqueueSyncOperation('tours', 'create', 'known', { id: 'known', name: 'A tour of the same id' });
    await enqueueSyncOperation('artists', 'delete', 'gone', null);

    const cases: [string, string, boolean][] = [
      ['artists', 'new', true],
      ['artists', 'known', false],
      ['tours', 'known', true],
      ['artists', 'gone', false],
      ['artists', 'never-queued', false],
    ];
    for (const [table, id, expected] of cases) expect([table, id, await awaitsFirstSend(table, id)]).toEqual([table, id, expected]);
  });
});
