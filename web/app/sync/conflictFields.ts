// The differences the conflict dialog lists: one row per field the user could care about whose two versions
// really differ (bookkeeping fields and empty-versus-null or same-instant differences are left out).
import type { Row } from '../../store/remote';
import { canonicalText, isComparedField, normaliseFieldValue } from '../../store/sync/engine';

/** Field name under which a version that is not a record (unreadable JSON text) is shown. */
export const UNREADABLE_VERSION_FIELD = 'value';

/** A stored version as a record: JSON text is parsed, and text that does not parse shows as one field. */
export function versionForDisplay(value: unknown): Row | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'string') {
    try {
      const parsed: unknown = JSON.parse(value);
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return parsed as Row;
    } catch {
      // Falls through to the one-field form.
    }
    return { [UNREADABLE_VERSION_FIELD]: value };
  }
  if (typeof value === 'object' && !Array.isArray(value)) return value as Row;
  return { [UNREADABLE_VERSION_FIELD]: value };
}

export interface FieldDifference {
  field: string;
  local: unknown;
  server: unknown;
}

const DIGITS_ONLY = /^\d+$/;

export function fieldDifferences(local: Row | null, server: Row | null): FieldDifference[] {
  const names = new Set([...Object.keys(local ?? {}), ...Object.keys(server ?? {})]);
  return [...names]
    .filter((name) => isComparedField(name) && !DIGITS_ONLY.test(name))
    .sort()
    .filter(
      (name) =>
        canonicalText(normaliseFieldValue(name, local?.[name])) !== canonicalText(normaliseFieldValue(name, server?.[name])),
    )
    .map((name) => ({ field: name, local: local?.[name], server: server?.[name] }));
}

/** Empty values show as the word "empty"; answers null for them. */
export function displayValue(value: unknown): string | null {
  if (value === null || value === undefined || value === '') return null;
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}
