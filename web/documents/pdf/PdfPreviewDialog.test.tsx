import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from '../../foundation/ui/toaster';
import { savePdf, type PdfDocument } from '../exports';
import { PdfPreviewDialog } from './PdfPreviewDialog';

vi.mock('../exports', () => ({ savePdf: vi.fn() }));
vi.mock('./renderPdfPages', () => ({ renderPdfPages: () => ({ done: new Promise(() => undefined), cancel: () => undefined }) }));
vi.mock('../../foundation/ui/toaster', () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const report = { output: () => new ArrayBuffer(8) } as unknown as PdfDocument;

beforeEach(() => vi.clearAllMocks());
afterEach(cleanup);

function renderDialog(doc: PdfDocument | null = report) {
  const onClose = vi.fn();
  render(<PdfPreviewDialog open onClose={onClose} doc={doc} filename="Day sheet.pdf" />);
  return { onClose, download: screen.getByRole('button', { name: 'Download' }) as HTMLButtonElement };
}

describe('PdfPreviewDialog', () => {
  it('shows the default title, a spinner and a disabled "Download" while no document is given', () => {
    const { download } = renderDialog(null);
    expect(screen.getByRole('heading', { name: 'Preview & export' })).toBeTruthy();
    expect(screen.getByRole('status', { name: 'Loading' })).toBeTruthy();
    expect(download.disabled).toBe(true);
  });

  it('"Cancel" closes', () => {
    const { onClose } = renderDialog();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onClose).toHaveBeenCalled();
  });

  it('"Download" hands the document to savePdf, says "Downloaded" and closes', async () => {
    let finishSaving!: (saved: boolean) => void;
    vi.mocked(savePdf).mockReturnValue(new Promise((resolve) => (finishSaving = resolve)));
    const { onClose, download } = renderDialog();
    fireEvent.click(download);
    expect(savePdf).toHaveBeenCalledWith(report, 'Day sheet.pdf');
    await vi.waitFor(() => expect(download.disabled).toBe(true));
    finishSaving(true);
    await vi.waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(toast.success).toHaveBeenCalledWith('Downloaded');
  });

  it('a cancelled save dialog is no success: no toast, and the preview stays open', async () => {
    vi.mocked(savePdf).mockResolvedValue(false);
    const { onClose, download } = renderDialog();
    fireEvent.click(download);
    await vi.waitFor(() => expect(download.disabled).toBe(false));
    expect(savePdf).toHaveBeenCalledTimes(1);
    expect(toast.success).not.toHaveBeenCalled();
    expect(toast.error).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    ['the error’s message', new Error('Disk full'), 'Disk full'],
    ['"Download failed" without one', new Error(''), 'Download failed'],
  ])('a failed download logs it, shows %s and stays open', async (_name, error, shown) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.mocked(savePdf).mockRejectedValue(error);
    const { onClose, download } = renderDialog();
    fireEvent.click(download);
    await vi.waitFor(() => expect(toast.error).toHaveBeenCalledWith(shown));
    expect(log).toHaveBeenCalledWith('[PdfPreviewDialog] download failed', error);
    expect(onClose).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(download.disabled).toBe(false));
    log.mockRestore();
  });
});
