// The image addresses worth keeping for offline use after a full synchronisation: artist logos and pictures,
// profile pictures, stage plots, and attachments and receipts that are images.
import { errorText } from '../adapters/contract';
import { activeAdapter, hasLocalTable } from '../offlineDb';

export const MAX_PRECACHED_IMAGES = 200;

/** table → fields holding an image address, and whether the address must look like an image file. */
const IMAGE_FIELDS: Array<[table: string, fields: string[], onlyImageFiles: boolean]> = [
  ['artists', ['logo_url', 'image_url'], false],
  ['profiles', ['avatar_url', 'photo_url'], false],
  ['tourvane_attachments', ['file_url'], true],
  ['rider_attachments', ['file_url'], true],
  ['expenses', ['receipt_url'], true],
  ['rider_stage_plots', ['image_url'], false],
];

const IMAGE_FILE = /\.(png|jpe?g|gif|webp|avif|bmp|svg|heic|heif)(?:[?#]|$)/i;

export function looksLikeImage(address: string): boolean {
  return IMAGE_FILE.test(address);
}

/** Distinct http(s) addresses from the local store, at most `MAX_PRECACHED_IMAGES` (the tables are read at once). */
export async function collectImageUrls(): Promise<string[]> {
  const urls = new Set<string>();
  const adapter = await activeAdapter();
  const sources = IMAGE_FIELDS.filter(([table]) => hasLocalTable(table));
  const reads = sources.map(async ([table, fields]) => {
    try {
      return await adapter.fieldsStartingWith(table, fields, 'http');
    } catch (error) {
      console.warn('[SyncEngine] Could not read ' + table + ' for image precache:', errorText(error));
      return [];
    }
  });
  for (const [index, [, fields, onlyImageFiles]] of sources.entries()) {
    for (const row of await reads[index]) {
      for (const field of fields) {
        const value = row[field];
        if (typeof value !== 'string' || !value.startsWith('http')) continue;
        if (onlyImageFiles && !looksLikeImage(value)) continue;
        urls.add(value);
        if (urls.size >= MAX_PRECACHED_IMAGES) return [...urls];
      }
    }
  }
  return [...urls];
}
