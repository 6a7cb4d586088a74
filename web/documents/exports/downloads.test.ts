import JSZip from 'jszip';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startLoopbackServer, type LoopbackServer } from '../../backend/testing/loopbackServer';
import { downloadAsZip, downloadFromUrl, freeZipEntryName, saveFileBytes } from './downloads';
import { installFakeShell, recordDownloadClicksForEachTest, saveDialogOptions } from './testing/fakeShell';

const clicked = recordDownloadClicksForEachTest((link) => link.download);

let server: LoopbackServer;

beforeAll(async () => {
  server = await startLoopbackServer();
  server.reply((request) => {
    if (request.path.startsWith('/missing')) return { status: 404, body: 'gone' };
    return { status: 200, body: Buffer.from(`bytes of ${request.path}`), contentType: 'application/octet-stream' };
  });
});
afterAll(() => server.close());

const toasts = () => [...document.querySelectorAll('[data-export-toast]')].map((box) => box.textContent);

describe('saveFileBytes', () => {
  it.each([
    ['a chosen path', '/home/crew/Downloads/plot (1).png', ['Exported: plot (1).png']],
    ['a cancelled dialog', null, []],
  ])('on the desktop with %s answers true', async (_case, chosenPath, expectedToasts) => {
    const shell = installFakeShell({ chosenPath });
    await expect(saveFileBytes(new Uint8Array([1, 2]), 'stage:plot.png')).resolves.toBe(true);
    expect(saveDialogOptions(shell)).toEqual({ defaultPath: '/home/crew/Downloads/stage-plot.png', filters: [{ name: 'PNG', extensions: ['png'] }] });
    expect(toasts()).toEqual(expectedToasts);
  });

  it('answers false when the desktop write fails', async () => {
    installFakeShell({ chosenPath: '/x.png', writeFails: true });
    await expect(saveFileBytes(new Uint8Array([1]), 'x.png')).resolves.toBe(false);
  });

  it('downloads in a browser under the cleaned name, "file" when none', async () => {
    await expect(saveFileBytes(new Uint8Array([1]), 'a|b.txt')).resolves.toBe(true);
    await expect(saveFileBytes(new Uint8Array([1]), '')).resolves.toBe(true);
    expect(clicked).toEqual(['a-b.txt', 'file']);
    expect(toasts()).toEqual(['Exported: a-b.txt', 'Exported: file']);
  });
});

describe('downloadFromUrl', () => {
  it.each([
    ['/files/rider.pdf?token=abc', undefined, 'rider.pdf'],
    ['/files/rider.pdf', 'Hospitality rider.pdf', 'Hospitality rider.pdf'],
    ['/', undefined, 'file'],
  ])('%s saved as %j → %j', async (path, name, expected) => {
    await expect(downloadFromUrl(server.url + path, name)).resolves.toBe(true);
    expect(clicked).toEqual([expected]);
  });

  it('answers false for no address and for a failing fetch', async () => {
    await expect(downloadFromUrl('')).resolves.toBe(false);
    await expect(downloadFromUrl(server.url + '/missing/a.pdf')).resolves.toBe(false);
    expect(clicked).toEqual([]);
  });
});

describe('downloadAsZip', () => {
  it('numbers a repeated name before its extension, skips an item that fails and keeps entries inside the archive', async () => {
    const shell = installFakeShell({ chosenPath: '/tmp/receipts.zip' });
    const saved = await downloadAsZip(
      [
        { url: server.url + '/one', name: 'receipt.jpg' },
        { url: server.url + '/two', name: 'receipt.jpg' },
        { url: server.url + '/missing/three', name: 'other.jpg' },
        { url: null, name: 'no address.jpg' },
        { url: server.url + '/four', name: '..' },
        { url: server.url + '/five', name: '../../etc/passwd' },
      ],
      'receipts.zip',
    );
    expect(saved).toBe(true);
    expect(saveDialogOptions(shell)?.filters).toEqual([{ name: 'ZIP', extensions: ['zip'] }]);
    const archive = await JSZip.loadAsync(shell.written.get('/tmp/receipts.zip')!);
    expect(Object.keys(archive.files).sort()).toEqual(['..-..-etc-passwd', 'file', 'receipt (2).jpg', 'receipt.jpg']);
    expect(await archive.file('receipt.jpg')!.async('string')).toBe('bytes of /one');
    expect(await archive.file('receipt (2).jpg')!.async('string')).toBe('bytes of /two');
  });

  it('answers false with no items or when nothing could be fetched', async () => {
    await expect(downloadAsZip([])).resolves.toBe(false);
    await expect(downloadAsZip([{ url: server.url + '/missing/x', name: 'x' }])).resolves.toBe(false);
    expect(clicked).toEqual([]);
  });

  it.each([
    ['a.pdf', ['a.pdf'], 'a (2).pdf'],
    ['a.pdf', ['a.pdf', 'a (2).pdf'], 'a (3).pdf'],
    ['README', ['README'], 'README (2)'],
    ['b.pdf', ['a.pdf'], 'b.pdf'],
  ])('%j with %j taken becomes %j', (name, taken, expected) => {
    expect(freeZipEntryName(name, new Set(taken))).toBe(expected);
  });
});
