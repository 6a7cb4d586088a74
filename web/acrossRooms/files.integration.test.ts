// The upload queue, the store's own upload and the image cache against the running local backend (real server,
// PostgreSQL and file storage), through the shared client object, the real backend client and the browser store.
import { describe, expect, it, vi } from 'vitest';
import { newTestAccount, setUpOnceForEveryTest, startOnLocalBackendWithNewAccount, type LocalBackend } from '../store/testing/localBackend';
import { FORCE_OFFLINE_KEY } from '../backend/forceOffline';

type AppClientModule = typeof import('../app/wiring/appClient');
type QueueModule = typeof import('../store/files/fileUploadQueue');
type ImageCacheModule = typeof import('../store/files/imageCache');

let backend: LocalBackend;
let app: AppClientModule;
let uploads: QueueModule;
let images: ImageCacheModule;
let userId = '';
const { email, password } = newTestAccount('files');

setUpOnceForEveryTest(async () => {
  backend = await startOnLocalBackendWithNewAccount({ email, password });
  app = await import('../app/wiring/appClient');
  uploads = await import('../store/files/fileUploadQueue');
  images = await import('../store/files/imageCache');
  await (await import('../store/offlineDb')).dbReady;
  // The test page has no object addresses; the bytes behind them are checked through the cache instead.
  (await import('../store/files/filesContext')).configureFileServices({ objectUrl: (blob) => `blob:test/${blob.size}` });
  const { data, error } = await app.supabase.auth.signInWithPassword({ email, password });
  if (error || !data.user) throw new Error(`Sign-in failed: ${error?.message}`);
  userId = data.user.id;
});

async function whileOffline<T>(work: () => Promise<T>): Promise<T> {
  window.localStorage.setItem(FORCE_OFFLINE_KEY, '1');
  try {
    return await work();
  } finally {
    window.localStorage.removeItem(FORCE_OFFLINE_KEY);
  }
}

function pictureBytes(size: number): Uint8Array<ArrayBuffer> {
  return Uint8Array.from({ length: size }, (_, index) => (index * 31) % 256);
}

describe('files against the local backend', () => {
  it('uploads a file queued offline once online, into the uploads bucket, and writes its address into the record', async () => {
    const { Artist, Tour, TourvaneAttachment } = app.appClient.entities;
    const artist = await Artist.create({ name: `Band ${Date.now()}`, owner_email: email });
    const tour = await Tour.create({ name: 'Upload Tour', artist_name: artist.name, artist_id: artist.id });
    const attachment = await TourvaneAttachment.create({ tour_id: tour.id });
    const bytes = pictureBytes(4096);

    const localId = await whileOffline(async () => {
      const id = await uploads.fileUploadQueue.queue(new File([bytes], 'Stage plot é.png', { type: 'image/png' }), 'tourvane_attachments', attachment.id, 'file_url');
      await uploads.fileUploadQueue.processQueue();
      return id;
    });
    expect(await uploads.fileUploadQueue.getPending()).toMatchObject([{ localId, status: 'pending', fileSize: 4096 }]);

    await uploads.fileUploadQueue.processQueue();
    expect(await uploads.fileUploadQueue.getPending()).toEqual([]);

    const prefix = `${backend.url}/storage/v1/object/authenticated/uploads/`;
    const stored = await TourvaneAttachment.get(attachment.id);
    expect(stored?.file_url).toMatch(new RegExp(`^${prefix.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}receipts/\\d+-[0-9a-f]{32}-Stage_plot_e_\\.png$`));
    const { data: serverRow } = await app.supabase.from('tourvane_attachments').select('file_url').eq('id', attachment.id).single();
    expect(serverRow?.file_url).toBe(stored?.file_url);

    const path = decodeURIComponent(String(stored?.file_url).slice(prefix.length));
    const download = await app.supabase.storage.from('uploads').download(path);
    expect(download.error).toBeNull();
    expect(new Uint8Array(await download.data!.arrayBuffer())).toEqual(bytes);
  });

  it("stores a file through the store's own upload, which reaches the file storage through the store's backend port", async () => {
    const { uploadFileToStorage } = await import('../store/files/storageUpload');
    const bytes = pictureBytes(2048);
    const answer = await uploadFileToStorage({ file: new File([bytes], 'Rider.pdf', { type: 'application/pdf' }) });

    const prefix = `${backend.url}/storage/v1/object/authenticated/uploads/`;
    expect(answer.file_url.startsWith(prefix)).toBe(true);
    expect(answer.signed_url).not.toBe(answer.file_url);
    const download = await app.supabase.storage.from('uploads').download(decodeURIComponent(answer.file_url.slice(prefix.length)));
    expect(download.error).toBeNull();
    expect(new Uint8Array(await download.data!.arrayBuffer())).toEqual(bytes);
  });

  it('serves an image fetched once online from the cache when offline', async () => {
    const bytes = pictureBytes(1500);
    const path = `${userId}/logo-${Date.now()}.png`;
    const uploaded = await app.supabase.storage.from('attachments').upload(path, bytes, { contentType: 'image/png' });
    expect(uploaded.error).toBeNull();
    const address = `${backend.url}/storage/v1/object/public/attachments/${path}`;

    expect(await images.fetchImageWithCache(address)).toBe('blob:test/1500');
    await vi.waitFor(async () => expect(await images.isImageCached(address)).toBe(true));

    const offlineAnswer = await whileOffline(() => images.fetchImageWithCache(address));
    expect(offlineAnswer).toBe('blob:test/1500');
    const cached = await images.getCachedImage(address);
    expect(cached?.type).toBe('image/png');
    expect(new Uint8Array(await cached!.arrayBuffer())).toEqual(bytes);
    expect(await whileOffline(() => images.fetchImageWithCache(`${address}?missing`))).toBeNull();
  });
});
