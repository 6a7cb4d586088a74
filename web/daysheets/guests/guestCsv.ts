// The guest list as CSV: every cell quoted with inner quotes doubled; a cell a spreadsheet would run as a
// formula (starting with =, +, -, @, tab or carriage return) gets a leading apostrophe.
import { exportedGuests, passLabel, paymentLabel, plusOnesOf, statusOf, type GuestLike } from './guestRules';

const FORMULA_START = /^[=+\-@\t\r]/;

const quoted = (text: string) => '"' + text.replace(/"/g, '""') + '"';

/** A cell of user data. */
export function csvCell(value: unknown): string {
  const text = value === null || value === undefined ? '' : String(value);
  return quoted(FORMULA_START.test(text) ? "'" + text : text);
}

/** Rich text as one plain line: tags removed, line breaks turned into blanks. */
export const plainNotes = (html: string | null | undefined) => (html ?? '').replace(/<[^>]*>/g, '').replace(/[\r\n]+/g, ' ');

export const CSV_HEADER = ['#', 'Name', '+1s', 'Pass Type', 'Status', 'Payment', 'Email', 'Phone', 'Notes', 'Requested By'];

export function guestListCsv(guests: readonly GuestLike[], exportedAt: string): string {
  const rows = exportedGuests(guests).map((guest, index) => [
    index + 1,
    guest.guest_name ?? '',
    plusOnesOf(guest),
    passLabel(guest.pass_type),
    statusOf(guest.status).label,
    paymentLabel(guest.payment_status),
    guest.contact_email ?? '',
    guest.contact_phone ?? '',
    plainNotes(guest.notes),
    guest.requested_by ?? '',
  ]);
  const lines = [CSV_HEADER.map(quoted).join(','), ...rows.map((cells) => cells.map(csvCell).join(','))];
  return [...lines, '', ',' + quoted('Exported from Tourvane - ' + exportedAt)].join('\n');
}
