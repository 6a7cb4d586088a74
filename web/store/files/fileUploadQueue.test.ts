// The file-upload queue on both stores: a file kept offline goes up once online and its address lands in the
// record; failures stay visible and stop after three attempts; an offline refusal costs no attempt.
import { describe, expect, it, vi } from 'vitest';
import { FILE_UPLOAD_QUEUE } from '../schema';
import { configureFileServices } from './filesContext';
import { MAX_UPLOAD_ATTEMPTS, fileUploadQueue } from './fileUploadQueue';
import { STORE_KINDS, filesTestStores, logged } from './testStores';

const openStore = filesTestStores();
const ADDRESS = 'http://backend.test/storage/v1/object/authenticated/uploads/receipts/1-plot.png';

function plot(): File {
  return new File([new Uint8Array([137, 80, 78, 71, 0, 255])], 'plot.png', { type: 'image/png' });
}

function fakeUploads(failures: Array<Error | null> = []) {
  const uploaded: Array<{ name: string; type: string; bytes: number[] }> = [];
  const uploadFile = vi.fn(async ({ file }: { file: File }) => {
    const failure = failures.shift();
    if (failure) throw failure;
    uploaded.push({ name: file.name, type: file.type, bytes: [...new Uint8Array(await file.arrayBuffer())] });
    return { file_url: ADDRESS, url: ADDRESS, signed_url: ADDRESS + '?token=x' };
  });
  const updateRecord = vi.fn(async () => ({}));
  configureFileServices({ uploadFile, updateRecord });
  return { uploaded, uploadFile, updateRecord };
}

describe.each(STORE_KINDS)('the file-upload queue on the %s store', (kind) => {
  it('keeps a file whole while offline, uploads it when online and writes its address into the record', async () => {
    const adapter = await openStore(kind);
    const { uploaded, uploadFile, updateRecord } = fakeUploads();
    configureFileServices({ canReachNetwork: () => false });

    const id = await fileUploadQueue.queue(plot(), 'tourvane_attachments', 'att-1', 'file_url');
    expect(id).toEqual(expect.any(Number));
    expect(logged('info')).toContain(`[FileQueue] Queued file plot.png for upload (id: ${id})`);
    expect(await fileUploadQueue.getPending()).toMatchObject([
      { localId: id, fileName: 'plot.png', fileType: 'image/png', fileSize: 6, base64Data: 'data:image/png;base64,iVBORwD/', status: 'pending' },
    ]);

    await fileUploadQueue.processQueue();
    expect(uploadFile).not.toHaveBeenCalled();

    configureFileServices({ canReachNetwork: () => true });
    await fileUploadQueue.processQueue();
    expect(uploaded).toEqual([{ name: 'plot.png', type: 'image/png', bytes: [137, 80, 78, 71, 0, 255] }]);
    expect(updateRecord).toHaveBeenCalledWith('tourvane_attachments', 'att-1', { file_url: ADDRESS });
    expect(await adapter.toArray(FILE_UPLOAD_QUEUE)).toEqual([]);
    expect(logged('info')).toEqual(
      expect.arrayContaining([
        '[FileQueue] Processing 1 pending uploads',
        '[FileQueue] Updated tourvane_attachments/att-1.file_url',
        '[FileQueue] Uploaded plot.png',
      ]),
    );
  });

  it('counts failed attempts, parks the file as failed at the third and never retries it by itself', async () => {
    const adapter = await openStore(kind);
    const { uploadFile, updateRecord } = fakeUploads([new Error('Upload failed: 500'), new Error('Upload failed: 500'), new Error('Upload failed: 503')]);
    await fileUploadQueue.queue(plot(), 'tourvane_attachments', 'att-1', 'file_url');

    await fileUploadQueue.processQueue();
    expect(await adapter.toArray(FILE_UPLOAD_QUEUE)).toMatchObject([{ status: 'pending', retryCount: 1, error: 'Upload failed: 500', base64Data: 'data:image/png;base64,iVBORwD/' }]);

    for (let pass = 0; pass < 4; pass++) await fileUploadQueue.processQueue();
    expect(uploadFile).toHaveBeenCalledTimes(MAX_UPLOAD_ATTEMPTS);
    expect(updateRecord).not.toHaveBeenCalled();
    expect(await adapter.toArray(FILE_UPLOAD_QUEUE)).toMatchObject([{ status: 'failed', retryCount: 3, error: 'Upload failed: 503', base64Data: 'data:image/png;base64,iVBORwD/' }]);
    expect(await fileUploadQueue.getPending()).toEqual([]);
    expect(logged('error')).toContain('[FileQueue] Failed to upload plot.png: Upload failed: 500');

    await fileUploadQueue.clear();
    expect(await adapter.toArray(FILE_UPLOAD_QUEUE)).toEqual([]);
    expect(logged('info')).toContain('[FileQueue] Cleared');
  });

  it('stops without counting an attempt when the uploader finds the device offline or no session, and uploads each file once under concurrent triggers', async () => {
    const adapter = await openStore(kind);
    const { uploadFile } = fakeUploads([new Error('File upload requires internet connection'), new Error('Not authenticated. Please log out and log back in.')]);
    await fileUploadQueue.queue(plot(), 'tourvane_attachments', 'att-1', 'file_url');
    await fileUploadQueue.queue(new File(['x'.repeat(10)], 'notes.txt', { type: 'text/plain' }), '', '', '');

    for (const calls of [1, 2]) {
      await fileUploadQueue.processQueue();
      expect(uploadFile).toHaveBeenCalledTimes(calls);
      expect(await adapter.toArray(FILE_UPLOAD_QUEUE)).toMatchObject([{ retryCount: 0, status: 'pending' }, { retryCount: 0, status: 'pending' }]);
    }

    await Promise.all([fileUploadQueue.processQueue(), fileUploadQueue.processQueue()]);
    expect(uploadFile).toHaveBeenCalledTimes(4);
    expect(await adapter.toArray(FILE_UPLOAD_QUEUE)).toEqual([]);
  });
});

describe('what the file-upload queue refuses', () => {
  it('answers null without the table, refuses unknown targets and never pretends a file was kept', async () => {
    const adapter = await openStore('browser');
    await expect(fileUploadQueue.queue(plot(), 'pg_authid', 'x', 'file_url')).rejects.toThrow('Unknown upload target table pg_authid');
    await expect(fileUploadQueue.queue(plot(), 'tourvane_attachments', 'x', 'file_url = 1; --')).rejects.toThrow('Invalid upload target field');

    vi.spyOn(adapter, 'add').mockImplementation(async (_table, record) => record);
    await expect(fileUploadQueue.queue(plot(), 'tourvane_attachments', 'x', 'file_url')).rejects.toThrow('Could not keep plot.png for upload');

    configureFileServices({ hasTable: () => false });
    expect(await fileUploadQueue.queue(plot(), 'tourvane_attachments', 'x', 'file_url')).toBeNull();
    expect(await fileUploadQueue.getPending()).toEqual([]);
  });

  it('marks a damaged row as a failed attempt instead of dropping it', async () => {
    const adapter = await openStore('desktop');
    fakeUploads();
    await adapter.add(FILE_UPLOAD_QUEUE, { fileName: 'broken.pdf', fileType: 'application/pdf', base64Data: 'not a data address', status: 'pending', created_at: new Date().toISOString() });
    await fileUploadQueue.processQueue();
    expect(await adapter.toArray(FILE_UPLOAD_QUEUE)).toMatchObject([{ fileName: 'broken.pdf', retryCount: 1, status: 'pending', error: 'The queued file is not a base64 data address' }]);
  });
});
