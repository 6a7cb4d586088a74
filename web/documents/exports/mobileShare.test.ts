import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMobileShell } from '../../backend/push/testing/fakeMobileShell';
import { FILESYSTEM_PLUGIN_NAME, SHARE_PLUGIN_NAME } from '../../foundation/native/fileSharePlugins';
import { fakeFiles, type FakeFiles } from '../../foundation/native/testing/fakePlugins';
import { saveFileBytes } from './downloads';
import { saveCsv, savePdf, type PdfDocument } from './exportHelpers';
import { recordDownloadClicksForEachTest } from './testing/fakeShell';

const clicked = recordDownloadClicksForEachTest((link) => link.download);
const PDF_BYTES = new TextEncoder().encode('%PDF-1.7 test');
const pdfDocument: PdfDocument = { output: ((type: string) => (type === 'arraybuffer' ? PDF_BYTES.buffer.slice(0) : '')) as PdfDocument['output'] };
const toasts = () => document.querySelectorAll('[data-export-toast]').length;

let files: FakeFiles;
let removeShell: () => void;
beforeEach(() => {
  files = fakeFiles();
  removeShell = installMobileShell('ios', { [FILESYSTEM_PLUGIN_NAME]: files, [SHARE_PLUGIN_NAME]: files });
  document.querySelectorAll('[data-export-toast]').forEach((box) => box.remove());
});
afterEach(() => {
  removeShell();
  vi.restoreAllMocks();
});

describe('exports inside the mobile shell', () => {
  it('writes a PDF to the cache folder under its cleaned name and opens the share sheet, without a toast', async () => {
    expect(await savePdf(pdfDocument, 'Tour: 2027/Europe.pdf')).toBe(true);
    expect(files.written).toEqual([{ path: 'Tour- 2027-Europe.pdf', data: btoa('%PDF-1.7 test'), directory: 'CACHE', recursive: true }]);
    expect(files.shared).toEqual([{ title: 'Tour: 2027/Europe.pdf', url: 'file:///cache/Tour- 2027-Europe.pdf' }]);
    expect(clicked).toEqual([]);
    expect(toasts()).toBe(0);
  });

  it('writes CSV text as UTF-8', async () => {
    await saveCsv('a,b\né,1\n', 'guests.csv');
    expect(files.written[0]).toMatchObject({ path: 'guests.csv', data: 'a,b\né,1\n', encoding: 'utf8' });
    expect(files.shared).toHaveLength(1);
  });

  it('falls back to a plain download when the cache folder cannot be written, still without a toast', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    files.failWrite = true;
    expect(await savePdf(pdfDocument, 'report.pdf')).toBe(true);
    expect(console.error).toHaveBeenCalledWith('[savePdf] Mobile save failed:', 'disk full');
    expect(clicked).toEqual(['report.pdf']);
    expect(files.shared).toEqual([]);
    expect(toasts()).toBe(0);
  });

  it('shares a fetched file, and answers false when that fails', async () => {
    expect(await saveFileBytes(new Uint8Array([1, 2, 3]), 'photo.jpg')).toBe(true);
    expect(files.written[0]).toMatchObject({ path: 'photo.jpg', data: 'AQID' });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    files.failWrite = true;
    expect(await saveFileBytes(new Uint8Array([1]), 'again.jpg')).toBe(false);
    expect(clicked).toEqual([]);
  });
});
