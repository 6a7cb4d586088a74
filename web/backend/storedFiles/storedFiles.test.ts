import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configureIntegrations, resetIntegrations, type StorageBucketApi } from '../integrations/services';
import { clearStorageImageMemo, IMAGE_MEMO_LIFETIME_MS, resolveStorageImage } from './resolveStorageImage';
import { getSignedStorageUrl, SIGNED_URL_SECONDS } from './signedUrls';
import { parseShortStorageUrl, parseStorageUrl } from './storageAddress';

const BACKEND = 'http://backend.test:54321';

interface Sign {
  bucket: string;
  path: string;
  seconds: number;
}

let signs: Sign[];
let downloads: Array<{ bucket: string; path: string }>;
let bucketOverrides: Partial<StorageBucketApi>;

beforeEach(() => {
  signs = [];
  downloads = [];
  bucketOverrides = {};
  for (const method of ['info', 'warn'] as const) vi.spyOn(console, method).mockImplementation(() => {});
  configureIntegrations({
    backendUrl: () => BACKEND,
    bucket: (bucket) => ({
      upload: async () => ({ error: null }),
      createSignedUrl: async (path, seconds) => {
        signs.push({ bucket, path, seconds });
        return { data: { signedUrl: `${BACKEND}/storage/v1/object/sign/${bucket}/${path}?token=t&s=${seconds}` }, error: null };
      },
      download: async (path) => {
        downloads.push({ bucket, path });
        return { data: new Blob([new Uint8Array(150).fill(7)], { type: 'image/png' }), error: null };
      },
      ...bucketOverrides,
    }),
  });
  clearStorageImageMemo();
});
afterEach(() => {
  resetIntegrations();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('stored-file addresses', () => {
  it.each([
    [`${BACKEND}/storage/v1/object/authenticated/uploads/receipts/1-a.png`, { bucket: 'uploads', path: 'receipts/1-a.png' }],
    [`${BACKEND}/storage/v1/object/public/logos/band%20one.png`, { bucket: 'logos', path: 'band one.png' }],
    [`${BACKEND}/storage/v1/object/sign/uploads/a/b.pdf?token=x`, { bucket: 'uploads', path: 'a/b.pdf' }],
    ['https://example.com/picture.png', null],
    [`${BACKEND}/storage/v1/object/list/uploads`, null],
  ])('%s parses to %j', (address, expected) => {
    expect(parseStorageUrl(address)).toEqual(expected);
  });

  it.each([
    [`${BACKEND}/storage/v1/uploads/receipts/a.png`, { bucket: 'uploads', path: 'receipts/a.png' }],
    ['https://elsewhere.test/storage/v1/uploads/a.png', null],
  ])('short form %s parses to %j', (address, expected) => {
    expect(parseShortStorageUrl(address)).toEqual(expected);
  });
});

describe('getSignedStorageUrl', () => {
  it.each([
    ['the default', undefined, 300],
    ['documents for the assistant', SIGNED_URL_SECONDS.assistantDocument, 600],
    ['uploads', SIGNED_URL_SECONDS.upload, 3600],
    ['receipts in exported reports (21 days)', SIGNED_URL_SECONDS.exportedReport, 21 * 24 * 3600],
    ['booking documents (one year)', SIGNED_URL_SECONDS.keptWithRecord, 365 * 24 * 3600],
  ])('signs for %s: %s → %i s', async (_use, seconds, expected) => {
    const signed = await getSignedStorageUrl(`${BACKEND}/storage/v1/object/authenticated/uploads/r/a.png`, seconds);
    expect(signs).toEqual([{ bucket: 'uploads', path: 'r/a.png', seconds: expected }]);
    expect(signed).toContain(`s=${expected}`);
  });

  it.each([
    ['tourvane-docs/day-sheet.pdf', { bucket: 'uploads', path: 'tourvane-docs/day-sheet.pdf' }],
    [`${BACKEND}/storage/v1/object/public/logos/x.png`, { bucket: 'logos', path: 'x.png' }],
    [`${BACKEND}/storage/v1/uploads/r/b.png`, { bucket: 'uploads', path: 'r/b.png' }],
  ])('signs %s in the right bucket', async (reference, location) => {
    await getSignedStorageUrl(reference);
    expect(signs).toEqual([{ ...location, seconds: 300 }]);
  });

  it.each(['', 'blob:tourvane://localhost/1234'])('answers %j unchanged', async (reference) => {
    await expect(getSignedStorageUrl(reference)).resolves.toBe(reference);
    expect(signs).toEqual([]);
  });

  it.each([
    ['a web address that is no storage address', 'https://example.com/x.pdf', {}, 'Unrecognised file URL format'],
    ['a storage error', 'a.pdf', { createSignedUrl: async () => ({ data: null, error: { message: 'Object not found' } }) }, 'Storage error: Object not found'],
    ['no link', 'a.pdf', { createSignedUrl: async () => ({ data: null, error: null }) }, 'No signed URL returned from storage'],
  ] as const)('fails on %s', async (_case, reference, overrides, message) => {
    bucketOverrides = overrides;
    await expect(getSignedStorageUrl(reference)).rejects.toThrow(message);
  });
});

describe('resolveStorageImage', () => {
  const stored = `${BACKEND}/storage/v1/object/authenticated/uploads/logo-${Math.random()}.png`;

  it('answers a data address of the downloaded bytes and resolves the same address once within 4 minutes', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const first = await resolveStorageImage(stored);
    expect(first).toMatch(/^data:image\/png;base64,/);
    vi.setSystemTime(Date.now() + IMAGE_MEMO_LIFETIME_MS - 1000);
    await expect(resolveStorageImage(stored)).resolves.toBe(first);
    expect(downloads).toHaveLength(1);
  });

  it('falls back to a 3600 s signed link when the download fails, and to the address itself after that', async () => {
    bucketOverrides = { download: async () => ({ data: null, error: { message: 'denied' } }) };
    await expect(resolveStorageImage(stored + '?a')).resolves.toContain('s=3600');
    bucketOverrides = {
      download: async () => ({ data: null, error: { message: 'denied' } }),
      createSignedUrl: async () => ({ data: null, error: { message: 'denied' } }),
    };
    await expect(resolveStorageImage(stored + '?b')).resolves.toBe(stored + '?b');
  });

  it.each(['', 'blob:x', 'data:image/png;base64,AA==', 'https://example.com/a.png'])('answers %j unchanged', async (address) => {
    await expect(resolveStorageImage(address)).resolves.toBe(address);
    expect(downloads).toEqual([]);
  });
});
