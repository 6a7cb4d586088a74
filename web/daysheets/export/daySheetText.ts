// Text handling of the printed day sheet: escaping of plain values, reduction of descriptions to plain text,
// rich text through the page's sanitiser, times without seconds and the date as the sheet prints it.
import { parseLocalDate } from '../../foundation/dateUtils';
import { sanitiseRichText } from '../../documents/richtext/sanitiseRichText';
import { escapeHtml } from '../import/importRecords';

export { escapeHtml };

/** Any value as escaped text; nothing for null and undefined. */
export const esc = (value: unknown): string => (value === null || value === undefined ? '' : escapeHtml(String(value)));

/** Tags removed, non-breaking spaces to blanks, runs of white space to one blank, trimmed. */
export function plainText(html: unknown): string {
  return String(html ?? '')
    .replace(/<[^>]*>/g, ' ')
    .replace(/&nbsp;|\u00a0/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

/** Rich text as the sheet shows it: the display sanitiser's markup (no script, handler or unsafe link). */
export function cleanRichText(html: unknown): string {
  return sanitiseRichText(String(html ?? ''));
}

export function timeText(time: unknown): string {
  return String(time ?? '').replace(/^(\d{1,2}:\d{2}):\d{2}(?:\.\d+)?$/, '$1');
}

/** "Sat, 14 Jun 2025" (en-GB short weekday, two-digit day, short month, year). */
export function sheetDate(date: string | null | undefined): string {
  if (!date) return '';
  const day = parseLocalDate(date);
  if (!day || Number.isNaN(day.getTime())) return date;
  return day.toLocaleDateString('en-GB', { weekday: 'short', day: '2-digit', month: 'short', year: 'numeric' });
}

/** "all_access" → "All Access". */
export function wordsOfKey(key: unknown): string {
  return String(key ?? '')
    .split('_')
    .filter(Boolean)
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(' ');
}

export function thousands(value: unknown): string {
  const number = typeof value === 'number' ? value : Number(String(value ?? '').replace(/,/g, ''));
  return Number.isFinite(number) && String(value ?? '').trim() !== '' ? number.toLocaleString('en-GB') : String(value ?? '');
}
