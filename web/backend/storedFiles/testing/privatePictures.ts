// A private storage bucket for tests of pages that show stored pictures: every download answers a small
// PNG, and a plain link to the file would not load (the bucket needs the user's session).
import { afterEach, beforeEach } from 'vitest';
import { configureIntegrations, resetIntegrations } from '../../integrations/services';
import { clearStorageImageMemo } from '../resolveStorageImage';

export const PRIVATE_BACKEND = 'http://backend.test';

/** The authenticated storage address of a file in the "uploads" bucket. */
export const privatePicture = (path: string) => `${PRIVATE_BACKEND}/storage/v1/object/authenticated/uploads/${path}`;

export function privatePicturesForEachTest(): string[] {
  const downloaded: string[] = [];
  beforeEach(() => {
    downloaded.length = 0;
    clearStorageImageMemo();
    configureIntegrations({
      backendUrl: () => PRIVATE_BACKEND,
      bucket: () => ({
        upload: async () => ({ error: null }),
        createSignedUrl: async () => ({ data: null, error: { message: 'denied' } }),
        download: async (path: string) => {
          downloaded.push(path);
          return { data: new Blob([new Uint8Array(200)], { type: 'image/png' }), error: null };
        },
      }),
    });
  });
  afterEach(() => resetIntegrations());
  return downloaded;
}
