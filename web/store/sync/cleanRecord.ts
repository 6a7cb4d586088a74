// The shape a queued record takes on the wire: local-only bookkeeping removed, numeric fields the backend
// would refuse as text sent as null, fields the backend table does not have left out, empty text as null.
import type { Row } from '../remote';
import { QUEUED_VERSIONS_FIELD, SYNC_REFUSAL_FIELD } from '../records';

const LOCAL_BOOKKEEPING_FIELDS = ['_pendingSync', '_lastSyncedUpdatedAt', '_localOnly', 'localId', SYNC_REFUSAL_FIELD, QUEUED_VERSIONS_FIELD] as const;

export const NUMERIC_FIELDS_BY_TABLE: Readonly<Record<string, readonly string[]>> = {
  salary_line_items: [
    'show_day_rate', 'travel_day_rate', 'number_of_show_days', 'number_of_travel_days', 'per_diem_rate', 'total_cost', 'order',
  ],
  accommodation_line_items: ['number_of_rooms', 'rate_per_room', 'total_cost', 'order'],
  income: [
    'amount', 'amount_gbp', 'guaranteed_amount', 'potential_amount', 'guaranteed_amount_gbp', 'potential_amount_gbp',
    'guaranteed_net_gbp', 'potential_net_gbp', 'net_income_gbp', 'confidence_level',
  ],
  expenses: ['amount'],
};

/** Fields a local table keeps that its backend table has no column for. */
const LOCAL_ONLY_COLUMNS_BY_TABLE: Readonly<Record<string, readonly string[]>> = {
  tourvane_schedule_items: ['date'],
};

/** A queued record without local bookkeeping, with numeric blanks as null (no empty-to-null pass). */
export function cleanRecordForServer(table: string, record: Row): Row {
  const clean: Row = { ...record };
  for (const name of LOCAL_BOOKKEEPING_FIELDS) delete clean[name];
  for (const name of NUMERIC_FIELDS_BY_TABLE[table] ?? []) {
    if (clean[name] === '' || clean[name] === undefined) clean[name] = null;
  }
  for (const name of LOCAL_ONLY_COLUMNS_BY_TABLE[table] ?? []) delete clean[name];
  return clean;
}

/**
 * Text fields whose empty text means something other than "never set": a scenario's notes cleared by the user
 * stay cleared, where null falls back to the tour's notes.
 */
const EMPTY_TEXT_KEPT_BY_TABLE: Readonly<Record<string, readonly string[]>> = {
  budgets: ['notes'],
};

/** Top-level empty text becomes null (except in `kept`): the backend refuses "" for dates, numbers and references. */
export function emptyToNull(record: Row, kept: readonly string[] = []): Row {
  return Object.fromEntries(Object.entries(record).map(([name, value]) => [name, value === '' && !kept.includes(name) ? null : value]));
}

/** The record as a queued write sends it. */
export function recordForServer(table: string, record: Row): Row {
  return emptyToNull(cleanRecordForServer(table, record), EMPTY_TEXT_KEPT_BY_TABLE[table]);
}
