// Writing backend rows into the local store. A backend row written locally always records its `updated_at`
// as the last server version seen; the pending test leaves rows with unsent local edits alone. A read's answer
// replaces a local copy only while that copy still holds the server version it held when the read was asked:
// versions are told apart by what this device learnt and when, never by their timestamps (each is stamped by
// its writer's clock, and clocks differ).
import type { PreparedServerRows, StorageAdapter } from '../adapters/contract';
import { activeAdapter, hasLocalTable } from '../offlineDb';
import type { Row } from '../remote';
import { serializeWrite } from './serializeWrite';
import { hearOtherTabs } from './tabChannel';

// Records deleted on this device during this page's life. A pull or background refresh that was already under
// way when the delete happened still carries the old row; it must not write it back.
const deletedHere = new Map<string, Set<string>>();

export function rememberDeleted(table: string, id: string): void {
  let ids = deletedHere.get(table);
  if (!ids) {
    ids = new Set();
    deletedHere.set(table, ids);
  }
  ids.add(id);
}

/** A delete made here that did not stand (the backend refused it and it was undone). */
export function forgetDeleted(table: string, id: string): void {
  deletedHere.get(table)?.delete(id);
}

export function wasDeletedHere(table: string, id: unknown): boolean {
  return deletedHere.get(table)?.has(String(id)) ?? false;
}

// The order in which local copies took new server versions during this page's life: each such write gets the
// next number. A read notes the number when it is asked (`readTicket`); its answer leaves alone the copies that
// took another server version after that (a write of ours confirmed, a pull, a realtime change).
let serverVersionsLearnt = 0;
const learntAt = new Map<string, number>();

/** Notes that the local copies of these records now hold a server version learnt just now. */
export function noteServerVersions(table: string, ids: Iterable<unknown>): void {
  serverVersionsLearnt += 1;
  for (const id of ids) learntAt.set(table + '/' + String(id), serverVersionsLearnt);
}

// What another tab over the same store confirmed or deleted counts as learnt and deleted here.
hearOtherTabs((notice) => {
  if (notice.kind === 'confirmed') noteServerVersions(notice.table, notice.ids);
  else if (notice.kind === 'deleted') rememberDeleted(notice.table, notice.id);
});

/** Taken before a read is sent to the backend; its answer is written with it (writeLocalRows). */
export function readTicket(): number {
  return serverVersionsLearnt;
}

const learntSince = (table: string, id: unknown, ticket: number) => (learntAt.get(table + '/' + String(id)) ?? 0) > ticket;

/**
 * Writes a read's answer locally as the current server versions, each unless its local copy has unsent edits,
 * took another server version after the read was asked (`asked`, its readTicket; none: the answer is news of
 * now), or was deleted here. The store makes the pending test as it writes, so an edit landing meanwhile is
 * never overwritten by the older row. Answers how many rows were written.
 */
export async function writeLocalRows(table: string, rows: Row[], asked?: number): Promise<number> {
  if (!hasLocalTable(table)) return 0;
  const accepted = rows.filter((row) => !wasDeletedHere(table, row.id) && (asked === undefined || !learntSince(table, row.id, asked)));
  if (accepted.length === 0) return 0;
  const written = await (await activeAdapter()).putServerRows(table, accepted);
  noteServerVersions(table, accepted.map((row) => row.id));
  return written;
}

/** writeLocalRows for one row. */
export async function writeLocal(table: string, row: Row, asked?: number): Promise<void> {
  await writeLocalRows(table, [row], asked);
}

/** Ids of the local rows of `table` with unsent edits (an indexed read, not the whole table). */
export async function pendingLocalIds(adapter: StorageAdapter, table: string): Promise<Set<string>> {
  return new Set((await adapter.where(table, '_pendingSync', true)).map((local) => String(local.id)));
}

/**
 * Writes backend rows locally, skipping rows whose local copy is pending. Rows deleted here whose deletion is
 * still queued are skipped too: the pull would otherwise bring back what the user just deleted. Answers how
 * many rows were written.
 */
export async function mergeWithPendingTest(table: string, rows: Row[]): Promise<number> {
  if (!hasLocalTable(table) || rows.length === 0) return 0;
  const adapter = await activeAdapter();
  // Only the pending test here: a pull compares versions, so a copy it replaces with an older read is put
  // right by the next pull, while a server version stamped earlier than ours (a device with a slow clock)
  // must still arrive. The store makes the test as it writes (on the desktop, inside the write's own
  // statement), so an edit landing meanwhile is never overwritten.
  // The rows go as they came: the store marks them as synced copies as it writes them.
  const accepted = rows.filter((row) => !wasDeletedHere(table, row.id));
  if (accepted.length === 0) return 0;
  const written = await adapter.putServerRows(table, accepted);
  noteServerVersions(table, accepted.map((row) => row.id));
  return written;
}

/** A write of backend rows built ahead: for which table, from how many rows, and the write itself. */
interface WriteAhead {
  table: string;
  accepted: number;
  prepared: Promise<PreparedServerRows | null>;
}

/** Writes built as their page arrived, by the page's rows; each is taken once by mergeSerialized. */
const writesAhead = new WeakMap<Row[], WriteAhead>();

const acceptedRows = (table: string, rows: Row[]) => rows.filter((row) => !wasDeletedHere(table, row.id));

/** The write of mergeWithPendingTest, built now (the store's own work, such as encoding the rows, included). */
function buildWrite(table: string, rows: Row[]): WriteAhead {
  const accepted = acceptedRows(table, rows);
  const prepared = (async () => {
    if (!hasLocalTable(table) || accepted.length === 0) return null;
    return (await activeAdapter()).prepareServerRows(table, accepted);
  })();
  // A write built and never used (the run ended first) fails quietly; one used reports its failure there.
  prepared.catch(() => undefined);
  return { table, accepted: accepted.length, prepared };
}

/**
 * Builds the write of a page of backend rows as soon as it arrives, so that it is ready when mergeSerialized
 * is handed the same rows (while an earlier page is still being written).
 */
export function buildWriteAhead(table: string, rows: Row[]): void {
  writesAhead.set(rows, buildWrite(table, rows));
}

/**
 * A bulk write of the full synchronisation: serialised with the others (one write lock on the desktop), with
 * the pending test, so a local edit not yet accepted by the backend is never replaced by the server's copy.
 * The write is built at once (or was, by buildWriteAhead) and sent when the writes before it are done; a row
 * deleted here meanwhile has it built again without that row. Answers how many rows were written (0 when the
 * write failed; the failure is logged).
 */
export async function mergeSerialized(table: string, rows: Row[]): Promise<number> {
  const ahead = writesAhead.get(rows);
  writesAhead.delete(rows);
  let write = ahead && ahead.table === table ? ahead : buildWrite(table, rows);
  const written = await serializeWrite(async () => {
    if (acceptedRows(table, rows).length !== write.accepted) write = buildWrite(table, rows);
    const prepared = await write.prepared;
    if (!prepared) return 0;
    const count = await prepared.write();
    noteServerVersions(table, acceptedRows(table, rows).map((row) => row.id));
    return count;
  });
  return written ?? 0;
}
