import { afterEach, describe, expect, it, vi } from 'vitest';
import { saveCsv, saveExcel, savePdf, type PdfDocument } from './exportHelpers';
import { EXPORT_TOAST_REMOVE_AFTER_MS, showExportToast } from './exportToast';
import { saveWithNativeDialog } from './nativeSave';
import { installFakeShell, recordDownloadClicksForEachTest, saveDialogOptions } from './testing/fakeShell';

const clicked = recordDownloadClicksForEachTest((link) => ({ download: link.download, href: link.href }));

const PDF_BYTES = new TextEncoder().encode('%PDF-1.7 test');
const pdfDocument: PdfDocument = { output: ((type: string) => (type === 'arraybuffer' ? PDF_BYTES.buffer.slice(0) : '')) as PdfDocument['output'] };

function toastTexts(): string[] {
  return [...document.querySelectorAll('[data-export-toast]')].map((box) => box.textContent ?? '');
}

afterEach(() => {
  vi.useRealTimers();
});

describe('desktop exports', () => {
  it('offers a cleaned name in the download folder with the PDF filter, writes the bytes and toasts the chosen name', async () => {
    const shell = installFakeShell({ chosenPath: '/home/crew/Documents/My report.pdf' });
    expect(await savePdf(pdfDocument, 'Tour: 2027/Europe*.pdf')).toBe(true);
    expect(saveDialogOptions(shell)).toEqual({
      defaultPath: '/home/crew/Downloads/Tour- 2027-Europe-.pdf',
      filters: [{ name: 'PDF', extensions: ['pdf'] }],
    });
    expect(Array.from(shell.written.get('/home/crew/Documents/My report.pdf') ?? [])).toEqual(Array.from(PDF_BYTES));
    expect(toastTexts()).toEqual(['Exported: My report.pdf']);
    expect(clicked).toEqual([]);
  });

  it.each([
    ['saveExcel', () => saveExcel(new Uint8Array([80, 75]), 'budget.xlsx'), { name: 'Excel Workbook', extensions: ['xlsx'] }],
    ['saveCsv', () => saveCsv('a,b\né,1\n', 'guests.csv'), { name: 'CSV', extensions: ['csv'] }],
  ])('%s uses its own filter', async (_helper, save, filter) => {
    const shell = installFakeShell({ chosenPath: '/tmp/out' });
    await save();
    expect(saveDialogOptions(shell)?.filters).toEqual([filter]);
  });

  it('writes CSV text as UTF-8', async () => {
    const shell = installFakeShell({ chosenPath: '/tmp/guests.csv' });
    await saveCsv('name\nZoë\n', 'guests.csv');
    expect(new TextDecoder().decode(shell.written.get('/tmp/guests.csv'))).toBe('name\nZoë\n');
  });

  it.each([
    ['savePdf', () => savePdf(pdfDocument, 'a.pdf')],
    ['saveExcel', () => saveExcel(new Uint8Array([1]), 'a.xlsx')],
    ['saveCsv', () => saveCsv('x', 'a.csv')],
  ])('%s: a cancelled dialog writes nothing and shows no toast', async (_helper, save) => {
    const shell = installFakeShell({ chosenPath: null });
    expect(await save()).toBe(false);
    expect(shell.written.size).toBe(0);
    expect(toastTexts()).toEqual([]);
    expect(clicked).toEqual([]);
  });

  it('falls back to a browser download (with toast) when the desktop write fails', async () => {
    installFakeShell({ chosenPath: '/root/locked.pdf', writeFails: true });
    expect(await savePdf(pdfDocument, 'Advance: sheet.pdf')).toBe(true);
    expect(clicked.map((link) => link.download)).toEqual(['Advance: sheet.pdf']);
    expect(toastTexts()).toEqual(['Exported: Advance: sheet.pdf']);
  });

  it('offers the bare name when the download folder is unknown', async () => {
    const shell = installFakeShell({ chosenPath: null, downloadDir: null });
    await expect(saveWithNativeDialog(new Uint8Array([1]), 'x.xlsx', 'xlsx')).resolves.toBeNull();
    expect(saveDialogOptions(shell)).toEqual({ defaultPath: 'x.xlsx', filters: [{ name: 'Excel Workbook', extensions: ['xlsx'] }] });
  });
});

describe('browser exports', () => {
  it.each([
    ['savePdf', () => savePdf(pdfDocument, 'Day sheet.pdf'), 'Day sheet.pdf', 'application/pdf'],
    ['saveExcel', () => saveExcel(new Uint8Array([1]), 'Budget.xlsx'), 'Budget.xlsx', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'],
    ['saveCsv', () => saveCsv('a', 'Guests.csv'), 'Guests.csv', 'text/csv;charset=utf-8;'],
  ])('%s downloads through a link with its type and toasts the name', async (_helper, save, name, type) => {
    await save();
    expect(clicked.map((link) => link.download)).toEqual([name]);
    expect((vi.mocked(URL.createObjectURL).mock.calls[0][0] as Blob).type).toBe(type);
    expect(toastTexts()).toEqual(['Exported: ' + name]);
  });
});

describe('export toast', () => {
  it('shows the last path segment as text and leaves after 3500 ms', () => {
    vi.useFakeTimers();
    showExportToast('C:\\Users\\crew\\<img src=x onerror=alert(1)>.pdf');
    const box = document.querySelector<HTMLElement>('[data-export-toast]')!;
    expect(box.textContent).toBe('Exported: <img src=x onerror=alert(1)>.pdf');
    expect(box.querySelector('img')).toBeNull();
    expect(box.style.background).toBe('rgb(22, 163, 74)');
    expect(box.style.bottom).toBe('24px');
    vi.advanceTimersByTime(EXPORT_TOAST_REMOVE_AFTER_MS - 1);
    expect(document.querySelector('[data-export-toast]')).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(document.querySelector('[data-export-toast]')).toBeNull();
  });
});
