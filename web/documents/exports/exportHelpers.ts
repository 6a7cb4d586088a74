// Every PDF, workbook and CSV a page produces leaves the application here: on the desktop through the native
// save dialog, in a browser as a plain download, either way confirmed by a short toast; inside the mobile shell
// through the cache folder and the share sheet, without a toast. A desktop or mobile save that fails still hands
// the user the file as a download rather than losing the work.
import type { jsPDF } from 'jspdf';
import { isDesktop } from '../../foundation/native/desktopShell';
import { isNativeMobile } from '../../foundation/platform';
import { shareFromCache } from './mobileShare';
import { downloadBlob } from './browserDownload';
import { showExportToast } from './exportToast';
import { endExportProgress } from './exportProgress';
import { sanitiseFileName } from './fileNames';
import { CSV_FILTER, PDF_FILTER, saveBytesWithFilter, WORKBOOK_FILTER } from './nativeSave';
import type { DialogFilter } from '../../foundation/native/desktopShell';

export const WORKBOOK_MIME_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
export const CSV_MIME_TYPE = 'text/csv;charset=utf-8;';
export const PDF_MIME_TYPE = 'application/pdf';

/** The part of a jsPDF document the export needs. */
export type PdfDocument = Pick<jsPDF, 'output'>;

/**
 * Answers true once the file was written or handed to the browser as a download, false when the user
 * cancelled the save dialog (nothing was written, so callers must not report a success).
 */
async function exportBytes(
  bytes: Uint8Array<ArrayBuffer>,
  fileName: string,
  filter: DialogFilter,
  mimeType: string,
  label: string,
  mobileContent: Uint8Array | string = bytes,
): Promise<boolean> {
  // The file is made: the progress notice gives way to the save dialog and the outcome.
  endExportProgress();
  if (isNativeMobile()) {
    try {
      await shareFromCache(mobileContent, fileName);
    } catch (error) {
      console.error('[' + label + '] Mobile save failed:', error instanceof Error ? error.message : String(error));
      downloadBlob(new Blob([bytes], { type: mimeType }), fileName);
    }
    return true;
  }
  if (isDesktop()) {
    try {
      const chosen = await saveBytesWithFilter(bytes, sanitiseFileName(fileName), filter);
      if (!chosen) return false;
      showExportToast(chosen);
      return true;
    } catch (error) {
      console.error('[' + label + '] Desktop save failed, downloading instead:', error instanceof Error ? error.message : String(error));
    }
  }
  downloadBlob(new Blob([bytes], { type: mimeType }), fileName);
  showExportToast(fileName);
  return true;
}

export function savePdf(document: PdfDocument, fileName: string): Promise<boolean> {
  const bytes = new Uint8Array(document.output('arraybuffer'));
  return exportBytes(bytes, fileName, PDF_FILTER, PDF_MIME_TYPE, 'savePdf');
}

export function saveExcel(bytes: ArrayBuffer | Uint8Array, fileName: string): Promise<boolean> {
  return exportBytes(new Uint8Array(bytes), fileName, WORKBOOK_FILTER, WORKBOOK_MIME_TYPE, 'saveExcel');
}

export function saveCsv(text: string, fileName: string): Promise<boolean> {
  return exportBytes(new TextEncoder().encode(text), fileName, CSV_FILTER, CSV_MIME_TYPE, 'saveCsv', text);
}
