// A refused record in the user's words: which record it is, why the backend would not take it, and what the
// user can do about it. The backend's own message stays beside these texts (the diagnostic, the log).
import { formatDateSafe } from '../../foundation/dateUtils';
import type { Row } from '../remote';

/** What a table's records are called, and the fields that name one (the first one present). */
const RECORD_KINDS: Readonly<Record<string, { noun: string; named: readonly string[] }>> = {
  artists: { noun: 'artist', named: ['name'] },
  tours: { noun: 'tour', named: ['name'] },
  tour_dates: { noun: 'show date', named: ['date'] },
  artist_members: { noun: 'artist membership', named: ['invited_email'] },
  tour_members: { noun: 'tour member', named: ['invited_email'] },
  crew_members: { noun: 'crew member', named: ['crew_name'] },
  artist_contacts: { noun: 'contact', named: ['name', 'email'] },
  artist_vehicles: { noun: 'vehicle', named: ['name', 'vehicle_reg'] },
  artist_permissions: { noun: 'access grant', named: ['user_email'] },
  invitations: { noun: 'invitation', named: ['invited_email'] },
  task_templates: { noun: 'task template', named: ['name'] },
  tasks: { noun: 'to-do', named: ['title'] },
  expenses: { noun: 'expense', named: ['description', 'category'] },
  cash_entries: { noun: 'cash entry', named: ['description'] },
  income: { noun: 'income record', named: ['description', 'source'] },
  budgets: { noun: 'budget scenario', named: ['name'] },
  tourvane_schedule_items: { noun: 'schedule item', named: ['title'] },
  tourvane_contacts: { noun: 'day-sheet contact', named: ['name'] },
  tourvane_notes: { noun: 'day-sheet note', named: ['title'] },
  accommodations: { noun: 'stay', named: ['hotel_name', 'name'] },
  rider_packs: { noun: 'rider', named: ['title'] },
  merch_items: { noun: 'merchandise item', named: ['name'] },
  venues: { noun: 'venue', named: ['name'] },
};

/** The columns a constraint's message names, and what they refer to. */
const REFERENCED: Readonly<Record<string, string>> = {
  tour_id: 'tour',
  tour_date_id: 'show date',
  venue_id: 'show date',
  artist_id: 'artist',
  item_id: 'merchandise item',
  rider_pack_id: 'rider',
  artist_member_id: 'artist membership',
  budget_id: 'budget scenario',
  template_id: 'task template',
};

function kindOf(table: string): { noun: string; named: readonly string[] } {
  return RECORD_KINDS[table] ?? { noun: table.replace(/^tourvane_/, '').replace(/_/g, ' ').replace(/ies$/, 'y').replace(/s$/, ''), named: ['name', 'title'] };
}

function nameOf(table: string, record: Row | null): string | null {
  if (!record) return null;
  for (const field of kindOf(table).named) {
    const value = record[field];
    if (typeof value === 'string' && value.trim() !== '') return field === 'date' ? formatDateSafe(value) : value.trim();
  }
  return null;
}

/** The text with a capital first letter (a label beginning a line). */
export const capitalised = (text: string): string => text.charAt(0).toUpperCase() + text.slice(1);

/** The text with a small first letter (a title inside a sentence). */
export const lowerFirst = (text: string): string => text.charAt(0).toLowerCase() + text.slice(1);

/** The record as the user knows it: 'artist "Night Owls"', 'show date Jul 1, 2027', or 'a crew member'. */
export function recordLabel(table: string, record: Row | null): string {
  const { noun } = kindOf(table);
  const name = nameOf(table, record);
  if (!name) return (/^[aeiou]/.test(noun) ? 'an ' : 'a ') + noun;
  return table === 'tour_dates' ? noun + ' ' + name : noun + ' "' + name + '"';
}

/** recordLabel with a capital letter, to begin a line. */
export function recordTitle(table: string, record: Row | null): string {
  return capitalised(recordLabel(table, record));
}

const humanColumn = (column: string) => REFERENCED[column] ?? column.replace(/_/g, ' ');

/** The column a constraint named "<table>_<column>_<suffix>" is about, or null. */
function constraintColumn(message: string, table: string, suffix: string): string | null {
  const name = new RegExp('constraint "' + table + '_(\\w+?)_' + suffix + '"').exec(message)?.[1];
  return name ?? null;
}

export type RefusalKind = 'taken' | 'missing' | 'parent-gone' | 'not-allowed' | 'invalid' | 'deleted' | 'other';

export interface RefusalWords {
  kind: RefusalKind;
  /** Why the backend would not take the record, in the user's words. */
  reason: string;
  /** What the user can do, in one sentence. */
  fix: string;
}

/** Why the backend refused the record (its message `message`), in the user's words, and the way out. */
export function refusalWords(table: string, record: Row | null, message: string): RefusalWords {
  const { noun } = kindOf(table);
  const name = nameOf(table, record);
  const discard = 'or discard it';
  if (/duplicate key|violates unique constraint|already exists/.test(message)) {
    if (table === 'artists') {
      return {
        kind: 'taken',
        reason: 'An artist named ' + (name ? '"' + name + '"' : 'like this') + ' already exists',
        fix: 'Rename the artist to send it, ' + discard + '.',
      };
    }
    if (table === 'tour_members') return { kind: 'taken', reason: 'This person is already a member of the tour', fix: 'Discard it.' };
    return { kind: 'taken', reason: 'Another ' + noun + ' with the same details already exists', fix: 'Change it to send it again, ' + discard + '.' };
  }
  if (message.includes('violates not-null constraint')) {
    const column = /column "(\w+)"/.exec(message)?.[1];
    return { kind: 'missing', reason: 'A required field is empty' + (column ? ': ' + humanColumn(column) : ''), fix: 'Fill it in to send it again, ' + discard + '.' };
  }
  if (message.includes('violates foreign key constraint')) {
    const column = constraintColumn(message, table, 'fkey');
    const parent = column ? REFERENCED[column] : undefined;
    return {
      kind: 'parent-gone',
      reason: parent ? 'Its ' + parent + ' is no longer on the server (deleted on another device)' : 'A record it belongs to is no longer on the server',
      fix: 'Discard it.',
    };
  }
  if (message.includes('violates check constraint')) {
    const column = constraintColumn(message, table, 'check');
    return { kind: 'invalid', reason: 'A value the server does not accept' + (column ? ': ' + humanColumn(column) : ''), fix: 'Correct it to send it again, ' + discard + '.' };
  }
  if (message.includes('row-level security') || /not allowed|may not|only the .* may|not_authorised/.test(message)) {
    return { kind: 'not-allowed', reason: 'You are not allowed to save this ' + noun + ' here', fix: 'Discard it, or ask an administrator of the artist for access.' };
  }
  if (message.startsWith('The server has no column')) {
    return { kind: 'other', reason: message.replace(/; kept on this device only, not synced$/, ''), fix: 'Retry it once the server knows them, ' + discard + '.' };
  }
  if (/was deleted/.test(message)) {
    return { kind: 'deleted', reason: 'It was deleted on the server and is not made again', fix: 'Discard it.' };
  }
  return { kind: 'other', reason: 'The server did not take it: ' + message, fix: 'Retry it later, ' + discard + '.' };
}
