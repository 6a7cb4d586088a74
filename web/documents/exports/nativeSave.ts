// The desktop's save path: the native save dialog opened in the download folder with a type filter, then the
// bytes written through the native file service.
import { dialog, fs, path, type DialogFilter } from '../../foundation/native/desktopShell';
import { fileExtension } from './fileNames';

export const PDF_FILTER: DialogFilter = { name: 'PDF', extensions: ['pdf'] };
export const WORKBOOK_FILTER: DialogFilter = { name: 'Excel Workbook', extensions: ['xlsx'] };
export const CSV_FILTER: DialogFilter = { name: 'CSV', extensions: ['csv'] };

export type ExportKind = 'pdf' | 'xlsx';

/** The one filter the download helpers offer: the name's extension, upper case as the label. */
export function filterForFileName(fileName: string): DialogFilter {
  const extension = fileExtension(fileName);
  return { name: extension.toUpperCase(), extensions: [extension.toLowerCase()] };
}

async function defaultSavePath(fileName: string): Promise<string> {
  try {
    const folder = await path.downloadDir();
    if (folder) return folder.replace(/\/+$/, '') + '/' + fileName;
  } catch (error) {
    console.warn('[Export] No download folder:', error instanceof Error ? error.message : String(error));
  }
  return fileName;
}

/** Opens the save dialog and writes the bytes; answers the chosen path, or null when the user cancelled. */
export async function saveBytesWithFilter(bytes: Uint8Array, fileName: string, filter: DialogFilter): Promise<string | null> {
  const chosen = await dialog.save({ defaultPath: await defaultSavePath(fileName), filters: [filter] });
  if (!chosen) return null;
  await fs.writeFile(chosen, bytes);
  return chosen;
}

export function saveWithNativeDialog(bytes: Uint8Array, fileName: string, kind: ExportKind): Promise<string | null> {
  return saveBytesWithFilter(bytes, fileName, kind === 'pdf' ? PDF_FILTER : WORKBOOK_FILTER);
}
