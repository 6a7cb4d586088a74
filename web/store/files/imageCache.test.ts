// The image cache on both stores: bytes and types come back whole, expiry and broken entries are dropped on
// read, room is made oldest first, and offline nothing is fetched.
import { describe, expect, it, vi } from 'vitest';
import type { StorageAdapter } from '../adapters/contract';
import { IMAGE_CACHE } from '../schema';
import { configureFileServices } from './filesContext';
import {
  IMAGE_CACHE_LIMIT_BYTES,
  cacheImage,
  clearImageCache,
  fetchImageWithCache,
  getCachedImage,
  getImageCacheStats,
  isImageCached,
  precacheImages,
} from './imageCache';
import { STORE_KINDS, filesTestStores, logged } from './testStores';

const openStore = filesTestStores();
const KiB = 1024;
const MiB = 1024 * KiB;
const DAY_MS = 24 * 3600 * 1000;

function png(size: number, fill = 7): Blob {
  return new Blob([new Uint8Array(size).fill(fill)], { type: 'image/png' });
}

/** A fetch answer with image bytes (the platform's Response takes bytes, not the page's Blob). */
function imageResponse(size: number): Response {
  return new Response(new Uint8Array(size).fill(3), { headers: { 'content-type': 'image/png' } });
}

function daysAgo(days: number): string {
  return new Date(Date.now() - days * DAY_MS).toISOString();
}

/** An entry written straight into the store, its `size` as given (the bytes are kept small). */
async function seed(adapter: StorageAdapter, url: string, size: number, cachedAt: string, bytes = 200): Promise<void> {
  await adapter.put(IMAGE_CACHE, { url, data: new Uint8Array(bytes).fill(1), mimeType: 'image/png', size, cachedAt });
}

async function cachedUrls(adapter: StorageAdapter): Promise<string[]> {
  return (await adapter.toArray(IMAGE_CACHE)).map((row) => String(row.url)).sort();
}

function fakeNetwork(answers: Record<string, Response | Error>) {
  const fetch = vi.fn(async (url: string) => {
    const answer = answers[url];
    if (answer instanceof Error) throw answer;
    return answer ? answer.clone() : new Response('missing', { status: 404 });
  });
  configureFileServices({ fetch, objectUrl: (blob) => `blob:test/${blob.size}` });
  return fetch;
}

describe.each(STORE_KINDS)('the image cache on the %s store', (kind) => {
  it('keeps an image with its bytes and type, replaces it under the same address and reports its size', async () => {
    await openStore(kind);
    expect(await cacheImage('https://cdn.test/logo.png', png(2048))).toBe(true);
    expect(await cacheImage('https://cdn.test/logo.png', png(3 * KiB, 9))).toBe(true);

    const blob = await getCachedImage('https://cdn.test/logo.png');
    expect(blob?.type).toBe('image/png');
    expect(new Uint8Array(await blob!.arrayBuffer())).toEqual(new Uint8Array(3 * KiB).fill(9));
    expect(await isImageCached('https://cdn.test/logo.png')).toBe(true);
    expect(await isImageCached('https://cdn.test/other.png')).toBe(false);
    expect(await getImageCacheStats()).toEqual({ count: 1, size: 3 * KiB, sizeFormatted: '3.0 KB' });
    expect(logged('info')).toContain('[ImageCache] Cached: https://cdn.test/logo.png (3.0KB)');

    await clearImageCache();
    expect(await getImageCacheStats()).toEqual({ count: 0, size: 0, sizeFormatted: '0.0 KB' });
  });

  it('makes room for a 300 KiB image in a 49.9 MiB cache by deleting the oldest entries only as far as needed', async () => {
    const adapter = await openStore(kind);
    await seed(adapter, 'https://cdn.test/expired.png', 10 * KiB, daysAgo(31));
    await seed(adapter, 'https://cdn.test/oldest.png', 100 * KiB, daysAgo(5));
    await seed(adapter, 'https://cdn.test/older.png', 150 * KiB, daysAgo(4));
    await seed(adapter, 'https://cdn.test/old.png', 100 * KiB, daysAgo(3));
    await seed(adapter, 'https://cdn.test/new.png', Math.round(49.9 * MiB) - 350 * KiB, daysAgo(1));

    expect(await cacheImage('https://cdn.test/incoming.png', png(300 * KiB))).toBe(true);

    expect(await cachedUrls(adapter)).toEqual(['https://cdn.test/incoming.png', 'https://cdn.test/new.png']);
    expect(logged('info')).toEqual(
      expect.arrayContaining([
        '[ImageCache] Cleaned up 1 expired images',
        '[ImageCache] Cache full, clearing oldest images...',
        '[ImageCache] Freed 350.0KB',
      ]),
    );
    expect((await getImageCacheStats()).sizeFormatted).toBe('49.9 MB');
  });

  it('answers a 31-day-old or a 50-byte entry as missing and deletes it', async () => {
    const adapter = await openStore(kind);
    await seed(adapter, 'https://cdn.test/stale.png', 500, daysAgo(31), 500);
    await seed(adapter, 'https://cdn.test/tiny.png', 50, daysAgo(1), 50);

    expect(await isImageCached('https://cdn.test/stale.png')).toBe(false);
    expect(await getCachedImage('https://cdn.test/stale.png')).toBeNull();
    expect(await getCachedImage('https://cdn.test/tiny.png')).toBeNull();
    expect(await cachedUrls(adapter)).toEqual([]);
    expect(logged('warn')).toContain('[ImageCache] Evicting suspiciously small cached blob (50B): https://cdn.test/tiny.png');
  });

  it('serves a cached image without a request, fetches and keeps an uncached one, and offline answers null without a request', async () => {
    await openStore(kind);
    const fetch = fakeNetwork({ 'https://cdn.test/a.png': imageResponse(400) });
    await cacheImage('https://cdn.test/cached.png', png(200));

    expect(await fetchImageWithCache('https://cdn.test/cached.png')).toBe('blob:test/200');
    expect(logged('info')).toContain('[ImageCache] Hit: https://cdn.test/cached.png');

    expect(await fetchImageWithCache('https://cdn.test/a.png', { headers: { 'X-Test': '1' } })).toBe('blob:test/400');
    expect(fetch).toHaveBeenCalledWith('https://cdn.test/a.png', { headers: { 'X-Test': '1' }, mode: 'cors' });
    await vi.waitFor(async () => expect(await isImageCached('https://cdn.test/a.png')).toBe(true));

    expect(await fetchImageWithCache('https://cdn.test/gone.png')).toBeNull();
    expect(logged('warn').some((line) => line.includes('HTTP 404'))).toBe(true);

    fetch.mockClear();
    configureFileServices({ canReachNetwork: () => false });
    expect(await fetchImageWithCache('https://cdn.test/offline.png')).toBeNull();
    expect(fetch).not.toHaveBeenCalled();
    expect(logged('info')).toContain('[ImageCache] Miss (offline): https://cdn.test/offline.png');
    expect(await fetchImageWithCache('https://cdn.test/a.png')).toBe('blob:test/400');
  });

  it('precaches only addresses it does not hold, ignores failures, and does nothing offline', async () => {
    await openStore(kind);
    await cacheImage('https://cdn.test/held.png', png(200));
    const fetch = fakeNetwork({
      'https://cdn.test/one.png': imageResponse(300),
      'https://cdn.test/down.png': new Error('Failed to fetch'),
    });

    await precacheImages(['https://cdn.test/one.png', 'https://cdn.test/held.png', 'https://cdn.test/down.png', 'https://cdn.test/404.png', 'data:image/png;base64,AA', '/icons/a.png', '']);

    expect(fetch.mock.calls.map(([url]) => url).sort()).toEqual(['https://cdn.test/404.png', 'https://cdn.test/down.png', 'https://cdn.test/one.png']);
    expect(await isImageCached('https://cdn.test/one.png')).toBe(true);
    expect(logged('info')).toEqual(expect.arrayContaining(['[ImageCache] Pre-caching 7 images...', '[ImageCache] Pre-cached 1/7 images']));

    fetch.mockClear();
    configureFileServices({ canReachNetwork: () => false });
    await precacheImages(['https://cdn.test/new.png']);
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe('the image cache without a usable table', () => {
  it('refuses to store, answers nothing cached, and refuses an image larger than the whole cache', async () => {
    await openStore('browser');
    expect(await cacheImage('https://cdn.test/huge.png', { size: IMAGE_CACHE_LIMIT_BYTES + 1, type: 'image/png' } as Blob)).toBe(false);
    expect(await cacheImage('', png(200))).toBe(false);

    configureFileServices({ hasTable: () => false });
    expect(await cacheImage('https://cdn.test/a.png', png(200))).toBe(false);
    expect(logged('warn')).toContain('[ImageCache] _image_cache table not available');
    expect(await getCachedImage('https://cdn.test/a.png')).toBeNull();
    expect(await getImageCacheStats()).toEqual({ count: 0, size: 0, sizeFormatted: '0 KB' });
  });

  it('answers local addresses unchanged and is reachable from the window', async () => {
    expect(await fetchImageWithCache('data:image/png;base64,AA')).toBe('data:image/png;base64,AA');
    expect(await fetchImageWithCache('/icons/logo.svg')).toBe('/icons/logo.svg');
    expect(Object.keys(window.__imageCache ?? {}).sort()).toEqual(
      ['cacheImage', 'clearImageCache', 'fetchImageWithCache', 'getCachedImage', 'getImageCacheStats', 'isImageCached', 'precacheImages'],
    );
  });
});
