// Stored pictures shown in pages: private buckets need the user's session, so the bytes are fetched through
// the storage client and shown as a data address; the image cache keeps them for offline use.
import { bytesToBase64 } from '../../store/bytes';
import { cacheImage, getCachedImage } from '../../store/files/imageCache';
import { integrationServices } from '../integrations/services';
import { SIGNED_URL_SECONDS } from './signedUrls';
import { storageLocationOf } from './storageAddress';

export const IMAGE_MEMO_LIFETIME_MS = 240000;
const MIN_CACHEABLE_BYTES = 100;

const memo = new Map<string, { resolved: string; time: number }>();

export function clearStorageImageMemo(): void {
  memo.clear();
}

function remember(address: string, resolved: string): string {
  const now = Date.now();
  // Long sessions pass many pictures; expired entries would otherwise hold their data addresses forever.
  for (const [key, entry] of memo) if (now - entry.time >= IMAGE_MEMO_LIFETIME_MS) memo.delete(key);
  memo.set(address, { resolved, time: now });
  return resolved;
}

async function dataAddressOf(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  return 'data:' + (blob.type || 'application/octet-stream') + ';base64,' + bytesToBase64(bytes);
}

export async function resolveStorageImage(address: string | null | undefined): Promise<string> {
  if (!address || address.startsWith('blob:') || address.startsWith('data:')) return address ?? '';
  const remembered = memo.get(address);
  if (remembered && Date.now() - remembered.time < IMAGE_MEMO_LIFETIME_MS) return remembered.resolved;

  const cached = await getCachedImage(address);
  if (cached) return remember(address, await dataAddressOf(cached));

  const location = storageLocationOf(address);
  if (!location) return address;

  const bucket = integrationServices().bucket(location.bucket);
  try {
    const { data, error } = await bucket.download(location.path);
    if (error || !data) throw new Error(error?.message ?? 'No file');
    if (data.size > MIN_CACHEABLE_BYTES) await cacheImage(address, data);
    return remember(address, await dataAddressOf(data));
  } catch (error) {
    console.warn('[StorageImage] Download failed, trying a signed link:', error instanceof Error ? error.message : String(error));
  }
  try {
    const { data } = await bucket.createSignedUrl(location.path, SIGNED_URL_SECONDS.upload);
    if (data?.signedUrl) return remember(address, data.signedUrl);
  } catch (error) {
    console.warn('[StorageImage] No signed link either:', error instanceof Error ? error.message : String(error));
  }
  return address;
}
