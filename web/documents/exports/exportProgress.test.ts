import { describe, expect, it } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { savePdf, type PdfDocument } from './exportHelpers';
import { runExport, useExportRun } from './exportProgress';
import { installFakeShell, recordDownloadClicksForEachTest } from './testing/fakeShell';

recordDownloadClicksForEachTest((link) => link.download);

const notices = () => [...document.querySelectorAll('[data-export-progress]')].map((box) => box.textContent);
const toasts = () => [...document.querySelectorAll('[data-export-toast]')].map((box) => box.textContent);
const pdf: PdfDocument = { output: (() => new TextEncoder().encode('%PDF-1.7').buffer) as unknown as PdfDocument['output'] };

/** A promise and the function that settles it, to hold an export where a test wants to look. */
function held<T = void>() {
  let settle!: (value: T) => void;
  let fail!: (error: Error) => void;
  const promise = new Promise<T>((resolve, reject) => {
    settle = resolve;
    fail = reject;
  });
  return { promise, settle, fail };
}

describe('runExport', () => {
  it('says what the export does while it runs, then gives way to the saved file\'s name', async () => {
    const drawn = held();
    const running = runExport('Generating PDF...', async (progress) => {
      await drawn.promise;
      progress('Exporting day 2 of 2...');
      expect(notices()).toEqual(['Exporting day 2 of 2...']);
      return savePdf(pdf, 'Zoë & the Łódź Lights - 東京.pdf');
    });
    expect(notices()).toEqual(['Generating PDF...']);
    expect(document.querySelector('[data-export-progress]')?.getAttribute('role')).toBe('status');
    drawn.settle();
    expect(await running).toBe(true);
    expect(notices()).toEqual([]);
    expect(toasts()).toEqual(['Exported: Zoë & the Łódź Lights - 東京.pdf']);
  });

  it('passes a failure on to the page with the notice gone, and a cancelled save dialog says nothing', async () => {
    await expect(runExport('Generating PDF...', async () => Promise.reject(new Error('font missing')))).rejects.toThrow('font missing');
    expect(notices()).toEqual([]);
    const before = toasts().length;
    installFakeShell({ chosenPath: null });
    expect(await runExport('Generating PDF...', () => savePdf(pdf, 'report.pdf'))).toBe(false);
    expect(notices()).toEqual([]);
    expect(toasts().length).toBe(before);
  });

  it('keeps a tour name in the notice as text', async () => {
    const drawn = held();
    const running = runExport('Generating <b>Łódź</b>...', () => drawn.promise);
    expect(document.querySelector('[data-export-progress] b')).toBeNull();
    expect(notices()).toEqual(['Generating <b>Łódź</b>...']);
    drawn.settle();
    await running;
  });
});

describe('useExportRun', () => {
  it('gives the pressed button the progress until the export ends, and runs one export at a time', async () => {
    const { result } = renderHook(() => useExportRun());
    const drawn = held<string>();
    let first!: Promise<string | undefined>;
    act(() => {
      first = result.current.run('Generating PDF...', () => drawn.promise);
    });
    expect(result.current.progress).toBe('Generating PDF...');
    let second: string | undefined = 'ran';
    await act(async () => {
      second = await result.current.run('Generating CSV...', async () => 'second');
    });
    expect(second).toBeUndefined();
    expect(result.current.progress).toBe('Generating PDF...');
    await act(async () => {
      drawn.settle('first');
      expect(await first).toBe('first');
    });
    expect(result.current.progress).toBeNull();
    expect(notices()).toEqual([]);
  });
});
