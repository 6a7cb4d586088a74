// Images shown in the application (logos, avatars, receipts, stage plots, image attachments) kept in the local
// store for 30 days and at most 50 MiB, so that they still appear offline. A cache that cannot be read or
// written behaves as empty: images then come from the network when online and are missing when offline.
import { errorText, type StoredRow } from '../adapters/contract';
import { toBytes } from '../bytes';
import { IMAGE_CACHE } from '../schema';
import { fileServices } from './filesContext';
import { readImageCacheEntries, type ImageCacheEntry } from './imageCacheEntries';

export const IMAGE_CACHE_LIMIT_BYTES = 52428800;
export const IMAGE_CACHE_LIFETIME_MS = 720 * 3600 * 1000;
/** Fewer bytes than this cannot be a real image: a failed download stored by mistake. */
export const BROKEN_IMAGE_BYTES = 100;
export const MAX_PRECACHED_IMAGES = 200;

const kilobytes = (bytes: number) => (bytes / 1024).toFixed(1);

function isExpired(cachedAt: unknown, now = Date.now()): boolean {
  const at = typeof cachedAt === 'string' ? Date.parse(cachedAt) : NaN;
  return !Number.isFinite(at) || now - at > IMAGE_CACHE_LIFETIME_MS;
}

/** Addresses the cache never holds: page-local data and the application's own files. */
function isLocalAddress(url: string): boolean {
  return url.startsWith('data:') || url.startsWith('/');
}

function hasTable(): boolean {
  return fileServices().hasTable(IMAGE_CACHE);
}

async function store() {
  return fileServices().store();
}

// Stores run one at a time: parallel precaching would otherwise each see room that another is about to fill.
let writes: Promise<unknown> = Promise.resolve();
function serialised<T>(work: () => Promise<T>): Promise<T> {
  const result = writes.then(work, work);
  writes = result.catch(() => undefined);
  return result;
}

async function removeExpired(entries: ImageCacheEntry[]): Promise<ImageCacheEntry[]> {
  const now = Date.now();
  const expired = entries.filter((entry) => isExpired(entry.cachedAt, now));
  if (expired.length === 0) return entries;
  await (await store()).bulkDelete(IMAGE_CACHE, expired.map((entry) => entry.url));
  console.info('[ImageCache] Cleaned up ' + expired.length + ' expired images');
  return entries.filter((entry) => !expired.includes(entry));
}

/** Deletes the oldest entries until `needed` bytes were freed. */
async function makeRoom(entries: ImageCacheEntry[], needed: number): Promise<void> {
  console.info('[ImageCache] Cache full, clearing oldest images...');
  const oldestFirst = [...entries].sort((a, b) => (a.cachedAt < b.cachedAt ? -1 : a.cachedAt > b.cachedAt ? 1 : 0));
  const victims: string[] = [];
  let freed = 0;
  for (const entry of oldestFirst) {
    if (freed >= needed) break;
    victims.push(entry.url);
    freed += entry.size;
  }
  await (await store()).bulkDelete(IMAGE_CACHE, victims);
  console.info('[ImageCache] Freed ' + kilobytes(freed) + 'KB');
}

async function storeImage(url: string, blob: Blob): Promise<boolean> {
  // One image larger than the whole cache would push everything else out and still break the bound.
  if (blob.size > IMAGE_CACHE_LIMIT_BYTES) {
    console.warn('[ImageCache] Not caching ' + url + ': ' + kilobytes(blob.size) + 'KB exceeds the cache limit');
    return false;
  }
  const entries = await removeExpired(await readImageCacheEntries(await store()));
  // A replaced entry's bytes leave with it, so they do not count against the room needed.
  const others = entries.filter((entry) => entry.url !== url);
  const used = others.reduce((sum, entry) => sum + entry.size, 0);
  if (used + blob.size > IMAGE_CACHE_LIMIT_BYTES) await makeRoom(others, blob.size);
  const row: StoredRow = {
    url,
    data: await toBytes(blob),
    mimeType: blob.type,
    size: blob.size,
    cachedAt: new Date().toISOString(),
  };
  await (await store()).put(IMAGE_CACHE, row);
  console.info('[ImageCache] Cached: ' + url + ' (' + kilobytes(blob.size) + 'KB)');
  return true;
}

export async function cacheImage(url: string, blob: Blob | null | undefined): Promise<boolean> {
  if (!url || !blob) return false;
  if (!hasTable()) {
    console.warn('[ImageCache] _image_cache table not available');
    return false;
  }
  try {
    return await serialised(() => storeImage(url, blob));
  } catch (error) {
    console.warn('[ImageCache] Failed to cache ' + url + ':', errorText(error));
    return false;
  }
}

/** The bytes of a stored entry in whatever form its store hands them back (the browser store's may come from another realm). */
async function storedBytes(value: unknown): Promise<Uint8Array | null> {
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (Object.prototype.toString.call(value) === '[object ArrayBuffer]') return new Uint8Array(value as ArrayBuffer);
  if (value && typeof (value as Blob).arrayBuffer === 'function') return toBytes(value as Blob);
  return null;
}

export async function getCachedImage(url: string): Promise<Blob | null> {
  if (!url || !hasTable()) return null;
  try {
    const adapter = await store();
    const row = await adapter.get(IMAGE_CACHE, url);
    if (!row) return null;
    if (isExpired(row.cachedAt)) {
      await adapter.remove(IMAGE_CACHE, url);
      return null;
    }
    const bytes = await storedBytes(row.data);
    const length = bytes?.length ?? 0;
    if (!bytes || length < BROKEN_IMAGE_BYTES) {
      console.warn('[ImageCache] Evicting suspiciously small cached blob (' + length + 'B): ' + url);
      await adapter.remove(IMAGE_CACHE, url);
      return null;
    }
    return new Blob([bytes as Uint8Array<ArrayBuffer>], { type: typeof row.mimeType === 'string' ? row.mimeType : '' });
  } catch (error) {
    console.warn('[ImageCache] Failed to read ' + url + ':', errorText(error));
    return null;
  }
}

export async function isImageCached(url: string): Promise<boolean> {
  if (!url || !hasTable()) return false;
  try {
    const row = await (await store()).get(IMAGE_CACHE, url);
    return row !== null && !isExpired(row.cachedAt);
  } catch {
    return false;
  }
}

export async function clearImageCache(): Promise<void> {
  if (!hasTable()) return;
  try {
    await (await store()).clear(IMAGE_CACHE);
    console.info('[ImageCache] Cleared');
  } catch (error) {
    console.warn('[ImageCache] Failed to clear:', errorText(error));
  }
}

export interface ImageCacheStats {
  count: number;
  size: number;
  sizeFormatted: string;
}

export async function getImageCacheStats(): Promise<ImageCacheStats> {
  try {
    if (!hasTable()) return { count: 0, size: 0, sizeFormatted: '0 KB' };
    const entries = await readImageCacheEntries(await store());
    const size = entries.reduce((sum, entry) => sum + entry.size, 0);
    const sizeFormatted = size > 1048576 ? (size / 1048576).toFixed(1) + ' MB' : kilobytes(size) + ' KB';
    return { count: entries.length, size, sizeFormatted };
  } catch {
    return { count: 0, size: 0, sizeFormatted: '0 KB' };
  }
}

async function fetchBlob(url: string, options?: RequestInit): Promise<Blob> {
  const response = await fileServices().fetch(url, { ...options, mode: 'cors' });
  if (!response.ok) throw new Error('HTTP ' + response.status);
  return response.blob();
}

/** An address the page can show for `url`: from the cache when it holds it, else fetched (and cached) when online. */
export async function fetchImageWithCache(url: string, options?: RequestInit): Promise<string | null> {
  if (!url) return null;
  if (isLocalAddress(url)) return url;
  try {
    const cached = await getCachedImage(url);
    if (cached) {
      console.info('[ImageCache] Hit: ' + url);
      return fileServices().objectUrl(cached);
    }
    if (!fileServices().canReachNetwork()) {
      console.info('[ImageCache] Miss (offline): ' + url);
      return null;
    }
    const blob = await fetchBlob(url, options);
    void cacheImage(url, blob);
    return fileServices().objectUrl(blob);
  } catch (error) {
    console.warn('[ImageCache] Failed to fetch ' + url + ':', errorText(error));
    return null;
  }
}

/** Fetches and keeps the given images for offline use; those already cached are not fetched again. */
export async function precacheImages(urls: string[]): Promise<void> {
  if (!urls?.length || !fileServices().canReachNetwork()) return;
  const wanted = urls.slice(0, MAX_PRECACHED_IMAGES);
  console.info('[ImageCache] Pre-caching ' + wanted.length + ' images...');
  let alreadyCached = new Set<string>();
  if (hasTable()) {
    try {
      const now = Date.now();
      const entries = await readImageCacheEntries(await store());
      alreadyCached = new Set(entries.filter((entry) => !isExpired(entry.cachedAt, now)).map((entry) => entry.url));
    } catch {
      // An unreadable cache counts as empty.
    }
  }
  let done = 0;
  await Promise.all(
    wanted.map(async (url) => {
      if (!url || isLocalAddress(url) || alreadyCached.has(url)) return;
      try {
        if (await cacheImage(url, await fetchBlob(url))) done += 1;
      } catch {
        // One image that cannot be fetched does not stop the others.
      }
    }),
  );
  console.info('[ImageCache] Pre-cached ' + done + '/' + wanted.length + ' images');
}

export const ImageCache = {
  cacheImage,
  getCachedImage,
  isImageCached,
  clearImageCache,
  getImageCacheStats,
  fetchImageWithCache,
  precacheImages,
};

declare global {
  interface Window {
    __imageCache?: typeof ImageCache;
  }
}

if (typeof window !== 'undefined') window.__imageCache = ImageCache;
