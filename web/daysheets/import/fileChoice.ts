// Which files an import handles and how: the kinds the picker takes, the type a file without one gets from
// its name, where it is stored, and the order of the work the user chose (the first file is the one read).
import { storedFileName, unguessablePart } from '../../store/files/storedFileName';

export type FileAction = 'save' | 'analyse' | 'both';
export type ImportChoice = 'save' | 'analyse' | 'analyse_and_save';

export const IMPORT_ACCEPT = '.pdf,.png,.jpg,.jpeg,.xlsx,.csv';
export const IMPORT_FOLDER = 'tourvane-docs/';

const TYPES_BY_EXTENSION: Record<string, string> = {
  pdf: 'application/pdf',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  heic: 'image/heic',
  heif: 'image/heif',
  csv: 'text/csv',
  xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
};

export function extensionOf(name: string): string {
  const match = /\.([^./\\]+)$/.exec(name);
  return match ? match[1].toLowerCase() : '';
}

/** The file's own type, else the one its extension names, else none. */
export function fileTypeOf(file: { name: string; type?: string }): string {
  return file.type || TYPES_BY_EXTENSION[extensionOf(file.name)] || '';
}

export function importStoragePath(cleanName: string, nowMs: number, random = unguessablePart()): string {
  return storedFileName(IMPORT_FOLDER, cleanName, nowMs, random);
}

/** The steps of a choice, in order: the other files saved first, the first file last (it alone is read). */
export function importSteps<F>(files: readonly F[], choice: ImportChoice): { file: F; action: FileAction }[] {
  if (files.length === 0) return [];
  const [first, ...rest] = files;
  if (choice === 'save') return files.map((file) => ({ file, action: 'save' }));
  if (choice === 'analyse') return [{ file: first, action: 'analyse' }];
  return [...rest.map((file) => ({ file, action: 'save' as const })), { file: first, action: 'both' }];
}

export interface ChooserTexts {
  question: string;
  hint: string | null;
  save: string;
  analyse: string;
  both: string;
}

export function chooserTexts(names: readonly string[]): ChooserTexts {
  const n = names.length;
  if (n <= 1) return { question: 'What would you like to do?', hint: null, save: 'Save to attachments only', analyse: 'Analyse for data only', both: 'Analyse and save' };
  return {
    question: 'What would you like to do with these ' + n + ' files?',
    hint: 'Analysis only runs on the first file (' + names[0] + '); the rest just save.',
    save: 'Save all ' + n + ' to attachments',
    analyse: 'Analyse for data only (first file)',
    both: 'Analyse and save (analyse first, save all)',
  };
}
