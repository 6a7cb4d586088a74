// Two versions of a record are the same for the user when they differ only in bookkeeping: timestamps of the
// row itself, its creator (the backend fills that from the caller), underscore fields, empty versus absent versus
// null, or the same instant written differently.
import { isPlainObject } from '../records';
import type { Row } from '../remote';

const ROW_BOOKKEEPING_FIELDS = new Set(['id', 'created_at', 'updated_at', 'created_by']);

/** Whether a field takes part in the comparison (and in the conflict dialog's list of differences). */
export function isComparedField(name: string): boolean {
  return !name.startsWith('_') && !ROW_BOOKKEEPING_FIELDS.has(name);
}

/** Null, absent and empty text are one value; an "_at" field's text is its instant when it parses. */
export function normaliseFieldValue(name: string, value: unknown): unknown {
  if (value === null || value === undefined || value === '') return null;
  if (name.endsWith('_at') && typeof value === 'string') {
    const instant = Date.parse(value);
    return Number.isNaN(instant) ? value : instant;
  }
  return value;
}

/** A text that is equal for equal values whatever the key order of their objects. */
export function canonicalText(value: unknown): string {
  if (value === null || value === undefined) return 'null';
  if (Array.isArray(value)) return '[' + value.map(canonicalText).join(',') + ']';
  if (typeof value === 'object') {
    const object = value as Row;
    return '{' + Object.keys(object).sort().map((key) => JSON.stringify(key) + ':' + canonicalText(object[key])).join(',') + '}';
  }
  return JSON.stringify(value) ?? 'null';
}

export function recordsSemanticallyEqual(a: unknown, b: unknown): boolean {
  if (a === null || a === undefined || b === null || b === undefined) return a === b;
  if (!isPlainObject(a) || !isPlainObject(b)) return canonicalText(a) === canonicalText(b);
  const names = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const name of names) {
    if (!isComparedField(name)) continue;
    if (canonicalText(normaliseFieldValue(name, a[name])) !== canonicalText(normaliseFieldValue(name, b[name]))) return false;
  }
  return true;
}
