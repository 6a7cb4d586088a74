// The image cache's bookkeeping (address, size, age) without its bytes: making room and counting run on every
// store, and reading up to 50 MiB of images each time would cost more than the images themselves.
import type { StorageAdapter } from '../adapters/contract';
import { IndexedDBAdapter } from '../adapters/indexeddb';
import { SQLiteAdapter } from '../adapters/sqlite';
import { IMAGE_CACHE } from '../schema';

export interface ImageCacheEntry {
  url: string;
  size: number;
  /** ISO instant; empty when unknown (such an entry counts as the oldest). */
  cachedAt: string;
}

function entry(url: unknown, size: unknown, cachedAt: unknown): ImageCacheEntry {
  return { url: String(url), size: Number(size) || 0, cachedAt: typeof cachedAt === 'string' ? cachedAt : '' };
}

async function browserEntries(adapter: IndexedDBAdapter): Promise<ImageCacheEntry[]> {
  const table = adapter.db.table(IMAGE_CACHE);
  // Index cursors read keys only; an entry missing from an index keeps the defaults.
  const [urls, ageUrls, ages, sizeUrls, sizes] = await Promise.all([
    table.toCollection().primaryKeys(),
    table.orderBy('cachedAt').primaryKeys(),
    table.orderBy('cachedAt').keys(),
    table.orderBy('size').primaryKeys(),
    table.orderBy('size').keys(),
  ]);
  const ageOf = new Map(ageUrls.map((url, index) => [url, ages[index]]));
  const sizeOf = new Map(sizeUrls.map((url, index) => [url, sizes[index]]));
  return urls.map((url) => entry(url, sizeOf.get(url), ageOf.get(url)));
}

export async function readImageCacheEntries(adapter: StorageAdapter): Promise<ImageCacheEntry[]> {
  if (adapter instanceof SQLiteAdapter) {
    const rows = await adapter.select<Record<string, unknown>>(`SELECT url, size, cachedAt FROM ${IMAGE_CACHE}`);
    return rows.map((row) => entry(row.url, row.size, row.cachedAt));
  }
  if (adapter instanceof IndexedDBAdapter) return browserEntries(adapter);
  return (await adapter.toArray(IMAGE_CACHE)).map((row) => entry(row.url, row.size, row.cachedAt));
}
