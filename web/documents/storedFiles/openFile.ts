// Opening a file the user asked to see. On the desktop a stored file is downloaded into the application's
// "attachments" folder and handed to the system's default application, but only for document, image, audio
// and video types: anything else (a script, a launcher) goes through the save dialog instead of being run.
// An outside address goes to the system's opener; when the opener refuses it, the caller learns of it (the
// address is never opened inside the program). In a browser the address opens in a new tab (a stored PDF
// from its bytes, as stored files are served sandboxed).
import { fs, isDesktop, nativeErrorText, opener, path } from '../../foundation/native/desktopShell';
import { filterForFileName, saveBytesWithFilter } from '../exports/nativeSave';
import { safeFileName } from './specFiles';
import { viewableAddress } from './pdfView';
import { parseShortStorageUrl, parseStorageUrl } from '../../backend/storedFiles/storageAddress';

const OPENABLE_EXTENSIONS = new Set([
  // documents
  'pdf', 'doc', 'docx', 'odt', 'rtf', 'txt', 'md', 'csv', 'xls', 'xlsx', 'ods', 'ppt', 'pptx', 'odp', 'pages', 'numbers', 'key', 'epub',
  // images
  'jpg', 'jpeg', 'png', 'gif', 'webp', 'bmp', 'tif', 'tiff', 'heic', 'heif', 'avif',
  // audio
  'mp3', 'wav', 'm4a', 'aac', 'flac', 'ogg', 'oga', 'opus', 'aif', 'aiff', 'wma',
  // video
  'mp4', 'm4v', 'mov', 'avi', 'mkv', 'webm', 'wmv', 'mpg', 'mpeg', '3gp',
]);

/** Whether the system's default application may open a file of this name. */
export function opensWithDefaultApplication(fileName: string): boolean {
  const dot = fileName.lastIndexOf('.');
  return dot > 0 && OPENABLE_EXTENSIONS.has(fileName.slice(dot + 1).toLowerCase());
}

/** The name a downloaded file is written under: runs of unusual characters become "_", never "." or "..". */
export function localFileName(fileName: string | null | undefined): string {
  const safe = safeFileName(fileName || 'file');
  return /^\.*$/.test(safe) ? 'file' : safe;
}

const isLocalObjectAddress = (address: string) => address.startsWith('blob:') || address.startsWith('data:');
const isStoredFileAddress = (address: string) => parseStorageUrl(address) !== null || parseShortStorageUrl(address) !== null;

async function attachmentsFolder(): Promise<string> {
  const folder = (await path.appLocalDataDir()).replace(/\/+$/, '') + '/attachments';
  try {
    await fs.mkdir(folder, { recursive: true });
  } catch (error) {
    if (!/exist/i.test(nativeErrorText(error))) throw error;
  }
  return folder;
}

async function downloadBytes(address: string): Promise<Uint8Array> {
  const response = await fetch(address);
  if (!response.ok) throw new Error('Download failed: ' + response.status);
  return new Uint8Array(await response.arrayBuffer());
}

async function openOnDesktop(address: string, fileName: string | null | undefined): Promise<void> {
  if (!isStoredFileAddress(address) && !isLocalObjectAddress(address)) {
    await opener.openUrl(address);
    return;
  }
  const name = localFileName(fileName);
  const bytes = await downloadBytes(address);
  if (!opensWithDefaultApplication(name)) {
    console.info('[openFile] Not opening ' + name + ' directly, offering to save it');
    await saveBytesWithFilter(bytes, name, filterForFileName(name));
    return;
  }
  const target = (await attachmentsFolder()) + '/' + name;
  await fs.writeFile(target, bytes);
  await opener.openPath(target);
}

/** Opens a file or address; failures are logged and passed to the caller (which tells the user). */
export async function openFile(address: string, fileName?: string | null): Promise<void> {
  try {
    if (isDesktop()) await openOnDesktop(address, fileName);
    else if (isStoredFileAddress(address)) window.open((await viewableAddress(address)).address, '_blank', 'noopener,noreferrer');
    else window.open(address, '_blank', 'noopener,noreferrer');
  } catch (error) {
    const message = nativeErrorText(error);
    console.error('[openFile] Could not open ' + (fileName || 'file') + ':', message);
    throw error instanceof Error ? error : new Error(message);
  }
}
