// Export file names: one rule for the name of every file a report, sheet or list is saved under. Each report
// gives its words (tour, venue, date, "Budget Summary", …); this module turns them into a name that every common
// file system accepts: path and shell-special characters become "-", control characters go, letters of any
// script stay, runs of blanks become one, the name is trimmed and bounded (keeping its extension), and a name
// that comes out empty is the report's own fallback word.
import { format, isValid } from 'date-fns';

/** The characters Windows, macOS or Linux refuse in a file name (or read as a folder). */
const UNSAFE_FILE_NAME_CHARACTERS = /[/\\:*?"<>|]/g;
const CONTROL_CHARACTERS = /\p{Cc}/gu;
const BLANK_RUNS = /\s+/g;
/** Names Windows keeps for its devices, whatever extension follows. */
const DEVICE_NAMES = /^(con|prn|aux|nul|com\d|lpt\d)$/i;
/**
 * The longest name in UTF-8 bytes: file systems allow 255, and a browser adds " (1)" to a second download of
 * the same name, so some room is left.
 */
export const MAX_FILE_NAME_BYTES = 200;

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

/** Path and shell-special characters become "-"; the export helpers clean every name with it before a write. */
export function sanitiseFileName(name: string): string {
  return name.replace(UNSAFE_FILE_NAME_CHARACTERS, '-');
}

/** The text after the name's last "." (the whole name when it has none). */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot === -1 ? name : name.slice(dot + 1);
}

/** Blanks and dots that a name may not start or end with (hidden files; Windows drops trailing ones). */
const trimEnds = (text: string) => text.replace(/^[\s.]+/, '').replace(/[\s.]+$/, '');

function cleanStem(text: string): string {
  const cleaned = sanitiseFileName(text.normalize('NFC').replace(CONTROL_CHARACTERS, ' ')).replace(BLANK_RUNS, ' ');
  return trimEnds(cleaned);
}

/** The stem cut, at whole characters, so that stem + suffix fits the byte bound. */
function boundStem(stem: string, suffix: string): string {
  const room = MAX_FILE_NAME_BYTES - utf8Length(suffix);
  if (utf8Length(stem) <= room) return stem;
  let kept = '';
  for (const character of stem) {
    if (utf8Length(kept + character) > room) break;
    kept += character;
  }
  return trimEnds(kept);
}

/**
 * A file's name from its stem (the words its report gives, in their order) and extension, under the one rule;
 * `fallback` names the file when the stem has nothing left.
 */
export function cleanFileName(stem: string | null | undefined, extension: string, fallback: string): string {
  const suffix = '.' + (cleanStem(extension).replace(/[\s.]/g, '') || 'bin');
  let name = cleanStem(stem ?? '') || cleanStem(fallback) || 'export';
  if (DEVICE_NAMES.test(name)) name += '_';
  return boundStem(name, suffix) + suffix;
}

/** A report's file name from its parts (artist, tour, venue, date, …): empty parts left out, the rest joined with " - ". */
export function exportFileName(parts: Array<string | null | undefined>, extension: string, fallback = 'export'): string {
  return cleanFileName(parts.map((part) => (part ?? '').trim()).filter(Boolean).join(' - '), extension, fallback);
}

/** A date as a file name writes it, "yyyy-MM-dd" (a stored day or instant keeps its own day); null when there is none. */
export function fileDate(value: string | Date | null | undefined): string | null {
  if (value instanceof Date) return isValid(value) ? format(value, 'yyyy-MM-dd') : null;
  const text = (value ?? '').trim();
  if (!text) return null;
  const day = /^(\d{4})[-/.](\d{2})[-/.](\d{2})/.exec(text);
  return day ? `${day[1]}-${day[2]}-${day[3]}` : text;
}

/**
 * A word of a name whose report joins its words with "_" or "-": every run of characters other than letters
 * (any script), digits and the characters in `keep` becomes `joiner`.
 */
export function fileNameWord(text: string, joiner: string, keep = ''): string {
  const kept = keep.replace(/[\\\]^-]/g, '\\$&');
  return text.normalize('NFC').replace(new RegExp(`[^\\p{L}\\p{M}\\p{N}${kept}]+`, 'gu'), joiner);
}
