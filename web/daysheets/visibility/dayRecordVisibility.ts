// Who sees a day-sheet record: the tour's administrators and editors see every record; anyone else sees
// records for everyone (or with no mode) and those that list their user id. Venue details add hiding records
// (mode "canonical_hidden"), which mark the directory venue's shared card as hidden and are never listed.

export interface DayVisibility {
  visibility_mode?: string | null;
  visible_user_ids?: unknown;
  [field: string]: unknown;
}

export const HIDING_RECORD_MODE = 'canonical_hidden';

/** Whether a tour permission edits day sheets ("admin" or "editor"). */
export function editsDaySheets(permission: string | null | undefined): boolean {
  return permission === 'admin' || permission === 'editor';
}

function listsUser(ids: unknown, userId: string | null | undefined): boolean {
  return !!userId && Array.isArray(ids) && ids.some((id) => String(id) === userId);
}

export function isDayRecordVisible(record: DayVisibility, userId: string | null | undefined, permission: string | null | undefined): boolean {
  if (editsDaySheets(permission)) return true;
  const mode = record.visibility_mode;
  return !mode || mode === 'everyone' || listsUser(record.visible_user_ids, userId);
}

export function visibleDayRecords<R extends DayVisibility>(records: readonly R[], userId: string | null | undefined, permission: string | null | undefined): R[] {
  return records.filter((record) => isDayRecordVisible(record, userId, permission));
}

/** The day's venue-detail records a user is shown: no hiding record, and only those visible to them. */
export function visibleVenueDetails<R extends DayVisibility>(details: readonly R[], userId: string | null | undefined, permission: string | null | undefined): R[] {
  return visibleDayRecords(
    details.filter((detail) => detail.visibility_mode !== HIDING_RECORD_MODE),
    userId,
    permission,
  );
}

/** Attachments and guest entries: an empty list of e-mail addresses (or none) admits everyone, else only those listed. */
export function admitsEmail(list: unknown, email: string | null | undefined): boolean {
  if (!Array.isArray(list) || list.length === 0) return true;
  const mine = (email ?? '').trim().toLowerCase();
  return !!mine && list.some((entry) => String(entry).trim().toLowerCase() === mine);
}
