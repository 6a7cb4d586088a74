// The guest list's vocabulary and arithmetic: labels, the day's limit, the counted guests and seats, who
// approves, and the rows an export holds.
import { cleanFileName } from '../../documents/exports/fileNames';

export const PASS_TYPES = [
  { value: 'ticket', label: 'Ticket' },
  { value: 'guest_list', label: 'Guest List' },
  { value: 'aaa', label: 'AAA' },
  { value: 'backstage', label: 'Backstage' },
  { value: 'photo', label: 'Photo' },
  { value: 'press', label: 'Press' },
  { value: 'vip', label: 'VIP' },
  { value: 'working', label: 'Working' },
] as const;

export const PRIORITIES = [
  { value: 'low', label: 'Low' },
  { value: 'normal', label: 'Normal' },
  { value: 'high', label: 'High' },
  { value: 'urgent', label: 'Urgent' },
] as const;

export const GUEST_STATUSES = [
  { value: 'pending', label: 'Pending', colour: 'yellow' },
  { value: 'confirmed', label: 'Confirmed', colour: 'green' },
  { value: 'collected', label: 'Collected', colour: 'blue' },
  { value: 'declined', label: 'Declined', colour: 'red' },
  { value: 'no_show', label: 'No Show', colour: 'grey' },
] as const;

export const PAYMENT_STATUSES = [
  { value: 'comp', label: 'Comp' },
  { value: 'paid', label: 'Paid' },
  { value: 'pending', label: 'Pending' },
] as const;

export const DEFAULT_GUEST_LIMIT = 10;

export interface GuestLike {
  id: string;
  guest_name?: string | null;
  pass_type?: string | null;
  priority?: string | null;
  plus_ones?: number | null;
  status?: string | null;
  payment_status?: string | null;
  contact_email?: string | null;
  contact_phone?: string | null;
  notes?: string | null;
  requested_by?: string | null;
  visible_to?: unknown;
}

const labelIn = <T extends readonly { value: string; label: string }[]>(list: T, value: unknown, fallback: string) =>
  list.find((entry) => entry.value === value)?.label ?? fallback;

export const passLabel = (value: unknown) => labelIn(PASS_TYPES, value, 'Guest List');
export const priorityLabel = (value: unknown) => labelIn(PRIORITIES, value, 'Normal');
export const statusOf = (value: unknown) => GUEST_STATUSES.find((entry) => entry.value === value) ?? GUEST_STATUSES[0];
export const paymentLabel = (value: unknown) => labelIn(PAYMENT_STATUSES, value, 'Comp');

/** The day's limit: its first limit record's number, 10 without one or with 0. */
export function guestLimit(limits: readonly { max_guests?: number | null }[]): number {
  const value = Number(limits[0]?.max_guests);
  return Number.isFinite(value) && value > 0 ? value : DEFAULT_GUEST_LIMIT;
}

export const countsAgainstLimit = (guest: GuestLike) => guest.status === 'confirmed' || guest.status === 'collected';
export const plusOnesOf = (guest: GuestLike) => Math.max(0, Math.trunc(Number(guest.plus_ones) || 0));

export interface GuestTotals {
  counted: number;
  seats: number;
  pending: number;
}

export function guestTotals(guests: readonly GuestLike[]): GuestTotals {
  return {
    counted: guests.filter(countsAgainstLimit).length,
    seats: guests.reduce((sum, guest) => sum + 1 + plusOnesOf(guest), 0),
    pending: guests.filter((guest) => statusOf(guest.status).value === 'pending').length,
  };
}

export const headerTitle = (totals: GuestTotals, limit: number) => 'Guest List (' + totals.counted + '/' + limit + ')';
export const headerLine = (totals: GuestTotals) => totals.seats + ' total seats · ' + totals.pending + ' pending';

/** Approvers: the tour's administrators and users whose profile role is "admin". */
export const isGuestApprover = (permission: string | null | undefined, user: { role?: unknown } | null | undefined) =>
  permission === 'admin' || user?.role === 'admin';

/** Whether a user may press "Add Guest": approvers always, others while the counted guests are under the limit. */
export const mayAddGuest = (approver: boolean, totals: GuestTotals, limit: number) => approver || totals.counted < limit;

/** What an export holds: the confirmed and collected entries, then the pending ones. */
export function exportedGuests<G extends GuestLike>(guests: readonly G[]): G[] {
  return [...guests.filter(countsAgainstLimit), ...guests.filter((guest) => statusOf(guest.status).value === 'pending' && !countsAgainstLimit(guest))];
}

/** "Guest_List_" + tour + "_" + day, each character other than a letter (any script) or digit as "_". */
export const guestFileName = (tourName: string, dayName: string, extension: 'pdf' | 'csv') =>
  cleanFileName(('Guest_List_' + tourName + '_' + dayName).normalize('NFC').replace(/[^\p{L}\p{M}\p{N}]/gu, '_'), extension, 'Guest_List');
