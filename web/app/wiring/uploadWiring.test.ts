// The synchronisation engine hands reconnections to the upload queue and found image addresses to the cache.
import { expect, it } from 'vitest';
import { syncHooks } from '../../store/sync/engineContext';
import { wireFullSync } from './syncWiring';
import { fileUploadQueue } from '../../store/files/fileUploadQueue';
import { precacheImages } from '../../store/files/imageCache';

it('wires the upload queue and the image precache into the engine', () => {
  wireFullSync();
  expect(syncHooks().processFileUploadQueue).toBe(fileUploadQueue.processQueue);
  expect(syncHooks().precacheImages).toBe(precacheImages);
});
