// The files a date's card sends with its advance e-mail: kept per category on the date's contact group,
// stored in the tour's folder of the private "uploads" bucket (so every reader of the tour reaches them),
// at most 10 MB each.
import { attachmentList } from '../attachmentLinks';
import type { SendFile } from '../sendAdvance';

export const CARD_FILE_LIMIT_BYTES = 10 * 1024 * 1024;
/** The file kinds a card and a reply take. */
export const ADVANCE_FILE_TYPES = '.pdf,.doc,.docx,.xls,.xlsx,.png,.jpg,.jpeg,.gif';

export interface CardFile extends SendFile {
  filename: string;
  size?: number;
}

/** The contact-group field of a category's files. */
export const filesField = (category: string): string => category + '_files';

/** The files a contact group keeps for a category (a list, or JSON text of one); anything else none. */
export const cardFileList = (value: unknown): CardFile[] =>
  attachmentList(value).map((file) => ({ filename: file.filename || 'file', url: file.url, ...(typeof file.size === 'number' ? { size: file.size } : {}) }));

/** The alert for a file over the limit. */
export const oversizeText = (name: string): string => 'File "' + name + '" exceeds 10MB limit';

/** The files of one pick split into those within the limit and those refused. */
export function withinLimit<F extends { name: string; size: number }>(files: F[]): { accepted: F[]; refused: F[] } {
  return {
    accepted: files.filter((file) => file.size <= CARD_FILE_LIMIT_BYTES),
    refused: files.filter((file) => file.size > CARD_FILE_LIMIT_BYTES),
  };
}

/** The name a file is stored under: the user's own name (any script), without separators, escapes or control characters. */
export function storedCardFileName(name: string): string {
  // eslint-disable-next-line no-control-regex
  const cleaned = name.normalize('NFC').replace(/[\u0000-\u001f\u007f/\\?#%]/g, '_').trim();
  const limited = Array.from(cleaned).slice(-120).join('');
  return limited === '' || /^\.+$/.test(limited) ? 'file' : limited;
}

/** Where a card's file is stored: the tour's folder, a fresh folder per file, the file's own name last. */
export const cardFilePath = (tourId: string, name: string, folder: string): string =>
  tourId + '/advance-files/' + folder + '/' + storedCardFileName(name);
