// The faults of life on the road that the chaos run's scheduler brings among the ordinary steps. Each answers
// the line the step log keeps of it.
import { recordKey } from './chaosLedger';
import type { ChaosDevice } from './chaosDevice';
import { FIELD, type Run } from './chaosRun';
import { TABLES } from './chaosScheduler';
import type { Random } from './seededRandom';
// @ts-expect-error the backend's test support is plain JavaScript
import { ownerRows } from '../../../backend/tests/features/support/ownerSql.mjs';

type Row = Record<string, unknown>;

/** SQL as the database's owner on the local cluster (what no client of the server may do). */
const asOwner = ownerRows as (script: string, vars?: Record<string, string>) => string[][];

/** The longest a clock is set back at once, and how far the run lets clocks run behind or ahead. */
const MAX_SET_BACK_MS = 600000;
const SLOWEST_CLOCK_MS = -2 * 3600000;
const FASTEST_CLOCK_MS = 600000;

/**
 * A device makes an artist offline, with a tour and a show date, under a name another device then takes
 * online: the backend refuses the artist when the first device sends it; the three records must stay there.
 */
export async function refusedName(run: Run, maker: ChaosDevice, taker: ChaosDevice): Promise<string> {
  run.fault('refusedName');
  run.use(maker).network.cut = true;
  const name = `Chaos taken ${run.tag} ${run.step}`;
  const artist = await maker.api.Artist.create({ name, owner_email: run.email });
  const root = recordKey('artists', String(artist.id));
  run.named('artists', artist.id);
  run.ledger.expectRefused(maker.database, 'artists', String(artist.id));
  const tourName = run.value(maker, 'tours');
  const tour = await maker.api.Tour.create({ name: tourName, artist_id: artist.id, artist_name: name });
  run.named('tours', tour.id);
  run.ledger.save({ step: run.step, device: maker.database, table: 'tours', id: String(tour.id), field: 'name', value: tourName, replaced: undefined });
  run.ledger.expectRefused(maker.database, 'tours', String(tour.id), root);
  const day = run.value(maker, 'tour_dates');
  const date = await maker.api.TourvaneTourDate.create({ tour_id: tour.id, date: day });
  run.named('tour_dates', date.id);
  run.ledger.save({ step: run.step, device: maker.database, table: 'tour_dates', id: String(date.id), field: 'date', value: day, replaced: undefined });
  run.ledger.expectRefused(maker.database, 'tour_dates', String(date.id), root);
  await maker.settle();
  run.use(taker).network.cut = false;
  taker.network.loseAnswerIn = 0;
  const taken = await taker.api.Artist.create({ name, owner_email: run.email });
  await taker.settle();
  return `${maker.name} makes ${run.nameOf('artists', artist.id)} with ${run.nameOf('tours', tour.id)} and ${run.nameOf('tour_dates', date.id)} offline; ${taker.name} takes its name as ${run.named('artists', taken.id)}`;
}

/** Offline edits of one record, one after the other: each made on top of the one before. */
async function editOffline(run: Run, device: ChaosDevice, table: string, row: Row, values: string[], first = 0): Promise<void> {
  let shown = row[FIELD[table]];
  for (const [index, value] of values.entries()) {
    // Steps of their own in the ledger, so that each edit knowingly replaces the one before it.
    const step = run.step + (first + index + 1) / 10;
    await run.entity(run.use(device), table).update(String(row.id), { [FIELD[table]]: value });
    run.ledger.save({ step, device: device.database, table, id: String(row.id), field: FIELD[table], value, replaced: shown });
    shown = value;
  }
}

/** The device's clock is set back (as network time sets back a clock that ran fast) between two offline edits of a tour: the later edit must be sent. */
export async function clockSetBack(run: Run, device: ChaosDevice, random: Random): Promise<string> {
  run.fault('clockSetBack');
  const tours = await run.liveRows(run.use(device), 'tours');
  if (tours.length === 0) return 'no tour';
  const row = random.pick(tours);
  const back = 1000 + random.below(MAX_SET_BACK_MS);
  device.network.cut = true;
  const [first, second] = [run.value(device, 'tours') + ' a', run.value(device, 'tours') + ' b'];
  await editOffline(run, device, 'tours', row, [first]);
  device.clockOffset = Math.max(SLOWEST_CLOCK_MS, device.clockOffset - back);
  await editOffline(run, device, 'tours', { ...row, name: first }, [second], 1);
  await device.settle();
  return `${run.nameOf('tours', row.id)} = ${first}, clock set back ${back} ms, = ${second}`;
}

/** The device's clock jumps, behind or ahead, and stays so. */
export async function clockSkew(run: Run, device: ChaosDevice, random: Random): Promise<string> {
  run.fault('clockSkew');
  const before = device.clockOffset;
  const change = random.chance(0.5) ? -(1000 + random.below(3600000)) : 1000 + random.below(FASTEST_CLOCK_MS);
  device.clockOffset = Math.min(FASTEST_CLOCK_MS, Math.max(SLOWEST_CLOCK_MS, before + change));
  run.use(device);
  return `clock ${before} ms → ${device.clockOffset} ms`;
}

/** Tours both devices have, as the run may still work on them, in the order they were made. */
async function toursOfBoth(run: Run, one: ChaosDevice, other: ChaosDevice): Promise<Row[]> {
  const known = new Set((await run.liveRows(other, 'tours')).map((row) => String(row.id)));
  return (await run.liveRows(one, 'tours')).filter((row) => known.has(String(row.id)));
}

/** The show dates of the tours on the server now (page by page: a tour may have thousands). */
async function serverDatesOf(run: Run, tourIds: string[]): Promise<string[]> {
  const ids: string[] = [];
  for (let from = 0; ; from += 1000) {
    const { data, error } = await run.service.from('tour_dates').select('id').in('tour_id', tourIds).order('id').range(from, from + 999);
    if (error) throw new Error(error.message);
    ids.push(...(data as Row[]).map((row) => String(row.id)));
    if ((data as Row[]).length < 1000) return ids;
  }
}

/** Of these records of the table, those the server has now. */
async function serverIdsOf(run: Run, table: string, ids: string[]): Promise<string[]> {
  const found: string[] = [];
  for (let start = 0; start < ids.length; start += 100) {
    const { data, error } = await run.service.from(table).select('id').in('id', ids.slice(start, start + 100));
    if (error) throw new Error(error.message);
    found.push(...(data as Row[]).map((row) => String(row.id)));
  }
  return found;
}

/**
 * Notes the tours deleted, with the show dates the server had of them; show dates of them that a device made
 * and has not sent yet are refused by the backend now, and stay on that device.
 */
async function noteToursDeleted(run: Run, tourIds: string[], dateIds: string[]): Promise<void> {
  for (const id of tourIds) run.ledger.markDeleted('tours', id);
  for (const id of dateIds) run.ledger.markDeleted('tour_dates', id);
  const dates = new Set(dateIds);
  for (const device of run.devices) {
    for (const entry of await device.queueEntries()) {
      if (entry.tableName === 'tour_dates' && entry.operation === 'create' && dates.has(entry.recordId)) {
        run.ledger.mayBeRefused.set(recordKey('tour_dates', entry.recordId), device.database);
      }
    }
  }
  const tours = new Set(tourIds);
  for (const saved of run.ledger.saved) {
    if (saved.table !== 'tour_dates' || saved.replaced !== undefined || !tours.has(run.tourOf.get(saved.id) ?? '')) continue;
    if (run.ledger.isDeleted('tour_dates', saved.id)) continue;
    run.ledger.expectRefused(saved.device, 'tour_dates', saved.id);
  }
}

/**
 * One device deletes a tour (its show dates go with it) while another edits the tour and its dates offline:
 * the other device must end without them and report its edits; creates under the tour still unsent are refused.
 */
export async function cascadeDelete(run: Run, deleter: ChaosDevice, editor: ChaosDevice, random: Random): Promise<string> {
  run.fault('cascadeDelete');
  for (const device of [deleter, editor]) {
    device.network.cut = false;
    device.network.loseAnswerIn = 0;
    await run.sync(device, () => 'server');
  }
  const tours = await toursOfBoth(run, deleter, editor);
  if (tours.length < 3) return 'too few tours';
  const tour = random.pick(tours);
  const tourId = String(tour.id);

  run.use(editor).network.cut = true;
  const dates = (await run.liveRows(editor, 'tour_dates')).filter((row) => row.tour_id === tourId);
  const edited = [tour, ...dates.slice(0, 2)];
  for (const [index, row] of edited.entries()) {
    const table = row === tour ? 'tours' : 'tour_dates';
    await editOffline(run, editor, table, row, [run.value(editor, table) + ' ' + index]);
    run.ledger.mustReport.push({ device: editor.database, table, id: String(row.id) });
  }
  await editor.settle();

  const onServer = await serverDatesOf(run, [tourId]);
  await run.use(deleter).api.Tour.delete(tourId);
  await deleter.settle();
  await noteToursDeleted(run, [tourId], onServer);
  return `${deleter.name} deletes ${run.nameOf('tours', tourId)} with ${onServer.length} show dates; ${editor.name} edited ${edited.map((row) => run.nameOf(row === tour ? 'tours' : 'tour_dates', row.id)).join(', ')} offline`;
}

/**
 * A device is away longer than the backend keeps its deletion log while another deletes more than half of its
 * tours (with their show dates); away, it edits one of them and makes a tour. Back, the backend refuses its
 * old cursor: the device must end with none of the deleted records (its edit reported), keep what it made, and
 * be told what went.
 */
export async function awayPastDeletionLog(run: Run, away: ChaosDevice, deleter: ChaosDevice, random: Random): Promise<string> {
  run.fault('awayPastDeletionLog');
  for (const device of [away, deleter]) {
    device.network.cut = false;
    device.network.loseAnswerIn = 0;
    await run.sync(device, () => 'server');
  }
  const tours = await toursOfBoth(run, away, deleter);
  if (tours.length < 3) return 'too few tours';
  const [[leftAt]] = asOwner('SELECT now()');
  run.use(away).network.cut = true;

  const doomed: Row[] = [];
  const candidates = [...tours];
  while (doomed.length < Math.floor(tours.length / 2) + 1) doomed.push(candidates.splice(random.below(candidates.length), 1)[0]);
  const edited = random.pick(doomed);
  await editOffline(run, away, 'tours', edited, [run.value(away, 'tours') + ' away']);
  run.ledger.mustReport.push({ device: away.database, table: 'tours', id: String(edited.id) });
  const made = await run.create(away, 'tours', random);
  await away.settle();

  const ids = doomed.map((row) => String(row.id));
  const onServer = await serverDatesOf(run, ids);
  run.use(deleter);
  for (const id of ids) await deleter.api.Tour.delete(id);
  await deleter.settle();
  await noteToursDeleted(run, ids, onServer);
  // Weeks pass. The other devices are online meanwhile and send what they had queued: a create of a deleted
  // record whose first answer was lost is refused as deleted now, while the log still knows it.
  for (const device of run.devices) {
    if (device === away) continue;
    device.network.cut = false;
    device.network.loseAnswerIn = 0;
    await run.use(device).engine.processQueue();
    await device.settle();
  }
  // A create of one of them still queued (failed, say) may bring it back once the log forgets its deletion.
  for (const device of run.devices) {
    for (const entry of await device.queueEntries()) {
      const key = recordKey(entry.tableName, entry.recordId);
      if (entry.operation === 'create' && run.ledger.deleted.has(key)) run.ledger.mayComeBack.add(key);
    }
  }
  // The backend's log forgets these deletions.
  // Only this run's records: runs side by side (tools/chaos-seeds.sh) share the backend's log.
  // The ids go in the script (read from standard input): a long run's thousands would not fit in arguments.
  const runIds = run.recordIds().map((id) => `'${id.replace(/'/g, "''")}'`);
  asOwner(`UPDATE tourvane_internal.deleted_records SET deleted_at = now() - interval '9 weeks' WHERE deleted_at >= :'since'::timestamptz AND record_id = ANY(ARRAY[${runIds.join(',')}]::text[])`, {
    since: leftAt,
  });
  asOwner("SELECT tourvane_internal.prune_deletion_log(interval '8 weeks')");

  const toldBefore = away.told.length;
  away.network.cut = false;
  away.network.loseAnswerIn = 0;
  await run.sync(away, () => 'server');
  await away.settle();
  // It holds nothing the backend no longer has, but for its own unsent work.
  const kept: string[] = [];
  for (const table of TABLES) {
    const rows = (await away.localRows(table)).filter((row) => row._pendingSync !== true);
    const onServerNow = new Set(await serverIdsOf(run, table, rows.map((row) => String(row.id))));
    for (const row of rows) if (!onServerNow.has(String(row.id))) kept.push(run.nameOf(table, row.id));
  }
  if (kept.length > 0) run.problems.push(`${away.name}: back after longer than the deletion log reaches, still holds ${kept.join(', ')} (step ${run.step})`);
  const told = away.told.slice(toldBefore).filter((message) => message.includes('away longer than the server keeps'));
  if (told.length === 0) run.problems.push(`${away.name}: was not told what went while it was away (step ${run.step})`);
  return `${away.name} away: ${deleter.name} deletes ${ids.map((id) => run.nameOf('tours', id)).join(', ')} with ${onServer.length} show dates, edited ${run.nameOf('tours', edited.id)}, made ${made}; back: ${told.join(' / ') || 'told nothing'}`;
}

/** How many show dates one queue of thousands holds in a run of this many steps (a short run keeps it small). */
export function bulkSize(steps: number): number {
  return Number(process.env.TOURVANE_CHAOS_BULK ?? (steps >= 1000 ? 2000 : 150));
}

/**
 * A device offline makes a long queue (show dates of one tour, made at once), comes back, and its line is cut
 * again after a few requests of the drain: what was sent and what was not must all arrive in later syncs.
 */
export async function bulkCut(run: Run, device: ChaosDevice, random: Random): Promise<string> {
  run.fault('bulkCut');
  run.use(device).network.cut = true;
  // A tour of their own, deleted with them some steps later (BULK_KEPT_STEPS): the run stays quick.
  const made = await run.create(device, 'tours', random);
  const tour = (await run.liveRows(device, 'tours')).at(-1) as Row;
  const count = bulkSize(run.options.steps);
  const values = Array.from({ length: count }, (_, index) => `${run.value(device, 'tour_dates')}-${index + 1}`);
  const dates = await device.api.TourvaneTourDate.bulkCreate(values.map((date) => ({ tour_id: tour.id as string, date })));
  for (const [index, record] of dates.entries()) {
    run.tourOf.set(String(record.id), String(tour.id));
    run.named('tour_dates', record.id);
    run.ledger.save({ step: run.step, device: device.database, table: 'tour_dates', id: String(record.id), field: 'date', value: values[index], replaced: undefined });
  }
  await device.settle();
  const after = 1 + random.below(4);
  device.network.cut = false;
  device.network.loseAnswerIn = 0;
  device.network.cutAfter = after;
  await run.sync(device, () => 'server');
  device.network.cutAfter = 0;
  const left = (await device.queueEntries()).length;
  run.bulkTours.push({ device, tourId: String(tour.id), at: run.step + BULK_KEPT_STEPS });
  return `${made} with ${count} show dates queued offline; the drain cut after ${after} requests, ${left} left`;
}

/** Steps a long queue's tour stays before it is deleted with its show dates. */
export const BULK_KEPT_STEPS = 40;

/** The long queue's tour goes, with its show dates, once its device has sent them all. */
export async function removeBulkTour(run: Run, device: ChaosDevice, tourId: string): Promise<string> {
  if (run.ledger.isDeleted('tours', tourId)) return `${run.nameOf('tours', tourId)} went already`;
  device.network.cut = false;
  device.network.loseAnswerIn = 0;
  device.network.cutAfter = 0;
  for (let round = 0; round < 4 && (await device.queueEntries()).length > 0; round += 1) await run.sync(run.use(device), () => 'server');
  const onServer = await serverDatesOf(run, [tourId]);
  await run.use(device).api.Tour.delete(tourId);
  await device.settle();
  await noteToursDeleted(run, [tourId], onServer);
  return `${device.name} deletes ${run.nameOf('tours', tourId)} with ${onServer.length} show dates`;
}

/**
 * A device offline changes a tour in a way the backend refuses (an artist it does not have) and makes show
 * dates under it, which the backend accepts (the tour is there); the tour's change is refused and kept, marked,
 * and the user discards it: the tour goes back to the server's version and the show dates stay.
 */
export async function refusedUpdate(run: Run, device: ChaosDevice, random: Random): Promise<string> {
  run.fault('refusedUpdate');
  for (const each of [device]) {
    each.network.cut = false;
    each.network.loseAnswerIn = 0;
    await run.sync(run.use(each), () => 'server');
  }
  const tours = (await run.liveRows(device, 'tours')).filter((row) => row._pendingSync !== true);
  if (tours.length === 0) return 'no tour';
  const tour = random.pick(tours);
  const id = String(tour.id);
  device.network.cut = true;
  const name = run.value(device, 'tours') + ' refused';
  await device.api.Tour.update(id, { name, artist_id: `missing-${run.tag}-${run.step}` });
  run.ledger.save({ step: run.step, device: device.database, table: 'tours', id, field: 'name', value: name, replaced: tour.name });
  const dates: string[] = [];
  for (let n = 0; n < 2; n += 1) dates.push(await run.create(device, 'tour_dates', random, tour));
  device.network.cut = false;
  await run.sync(device, () => 'server');
  const row = await device.localRecord('tours', id);
  const refusal = typeof row?._syncRefusal === 'string' ? 'refused' : 'not refused';
  if (refusal !== 'refused') run.problems.push(`${device.name}: the refused change of ${run.nameOf('tours', id)} is not kept as refused (step ${run.step})`);
  await device.refusals.discardRefusedRecord('tours', id);
  run.ledger.discard('tours', id, name);
  await run.sync(device, () => 'server');
  return `${run.nameOf('tours', id)} = ${name} (${refusal}, discarded) with ${dates.join(', ')}`;
}

/**
 * A desktop starts from a copy of the other desktop's database, unsent work and all: both then send what the
 * copy holds, and neither may lose, repeat into a conflict or bring back anything. The one started over is a
 * desktop with no unsent work of its own after syncing (what it alone held would go with its database).
 */
export async function copiedDatabase(run: Run, desktops: ChaosDevice[]): Promise<string> {
  run.fault('copiedDatabase');
  // The user first discards what the backend refused on the two (the run expects refused records on their own
  // device only).
  const discarded: string[] = [];
  for (const desktop of desktops) {
    for (const [record] of [...run.ledger.refused].filter(([record, refusal]) => refusal.device === desktop.database && refusal.root === record)) {
      const [table, id] = record.split('/');
      await run.use(desktop).refusals.discardRefusedRecord(table, id);
      discarded.push(`${desktop.name} ${run.nameOfKey(record)}`);
    }
    run.ledger.discardRefused(desktop.database);
  }
  // The one started over sends its own work first; the other keeps what it has not sent.
  let device: ChaosDevice | undefined;
  for (const candidate of desktops) {
    const source = desktops.find((other) => other !== candidate) as ChaosDevice;
    if ([...run.ledger.mayBeRefused.values()].includes(source.database)) continue;
    candidate.network.cut = false;
    candidate.network.loseAnswerIn = 0;
    for (let round = 0; round < 3 && (round === 0 || (await candidate.queueEntries()).length > 0); round += 1) await run.sync(run.use(candidate), () => 'server');
    if ((await candidate.queueEntries()).length > 0) continue;
    device = candidate;
    break;
  }
  const given = discarded.length > 0 ? ` (refused ${discarded.join(', ')} discarded first)` : '';
  if (!device) return 'no desktop without unsent work from one without records that may be refused' + given;
  const source = desktops.find((other) => other !== device) as ChaosDevice;
  await device.startFromCopyOf(source);
  // Its edits from before are another database's now: the server's version of them may be shown in conflict.
  device.ownSince = run.step + 1;
  run.use(source);
  const queued = (await source.queueEntries()).length;
  return `${device.name} starts from a copy of ${source.name}'s database with ${queued} writes queued${given}`;
}

/** The column a run's migration adds to the backend's tours (the run's own: runs side by side add their own). */
export function addedColumnName(seed: number): string {
  return `chaos_added_${seed >>> 0}`;
}

/** Waits until the backend's server reads the tours with the column (`known`) or without it. */
async function untilServerKnows(run: Run, column: string, known: boolean): Promise<void> {
  for (let attempt = 0; attempt < 1200; attempt += 1) {
    const { error } = await run.service.from('tours').select(column).limit(1);
    if (!error === known) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`The server did not ${known ? 'learn of' : 'forget'} the column ${column} after its schema changed`);
}

/**
 * A migration adds a column to the backend's tours (ALTER TABLE, then the notice on which its server reads the
 * schema again) while two devices hold queued writes: the writes land as they were made, and the rows the
 * devices pull from then on carry a column their stores do not know. The column goes at the run's end
 * (dropAddedColumn), so that the backend's schema is left as found.
 */
export async function addedColumn(run: Run, first: ChaosDevice, second: ChaosDevice, random: Random): Promise<string> {
  run.fault('addedColumn');
  const edits: string[] = [];
  const edited = new Set<string>();
  for (const [index, device] of [first, second].entries()) {
    run.use(device).network.cut = true;
    for (const table of TABLES) {
      const rows = (await run.liveRows(device, table)).filter((row) => !edited.has(recordKey(table, String(row.id))));
      if (rows.length === 0) continue;
      const row = random.pick(rows);
      edited.add(recordKey(table, String(row.id)));
      // Saved in the ledger before the step's own moment (-0.4, -0.2): the conflicts the syncs below show come after them.
      await editOffline(run, device, table, row, [run.value(device, table) + ' queued'], index * 2 - 5);
      edits.push(`${device.name} ${run.nameOf(table, row.id)}`);
    }
    await device.settle();
  }
  const column = addedColumnName(run.scheduler.seed);
  asOwner(`ALTER TABLE public.tours ADD COLUMN IF NOT EXISTS ${column} text NOT NULL DEFAULT 'added'`);
  asOwner("NOTIFY pgrst, 'reload schema'");
  await untilServerKnows(run, column, true);
  const left: string[] = [];
  for (const device of [first, second]) {
    device.network.cut = false;
    device.network.loseAnswerIn = 0;
    // A device behind the server meets its queued edit in conflict: the user keeps it (the write lands).
    await run.sync(run.use(device), () => 'local');
    left.push(`${device.name} q${(await device.queueEntries()).length}`);
  }
  return `tours gain ${column} while ${edits.join(', ')} wait; then ${left.join(', ')}`;
}

/** The run's added column goes again (the backend's schema as the run found it). */
export async function dropAddedColumn(run: Run): Promise<void> {
  const column = addedColumnName(run.scheduler.seed);
  asOwner(`ALTER TABLE public.tours DROP COLUMN IF EXISTS ${column}`);
  asOwner("NOTIFY pgrst, 'reload schema'");
  await untilServerKnows(run, column, false);
}
