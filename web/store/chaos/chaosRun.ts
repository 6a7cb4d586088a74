// The chaos run: two or three devices of one user (SQLite files and the browser store) make seeded random
// creates, edits and deletes on a few tables against the real local backend, while the run cuts and restores
// their networks, loses answers, restarts devices (also between a local write and its queue entry) and restarts
// the backend server once. One device's clock is set back a minute between two edits of a record, and the
// devices' clocks are apart. Once, a device creates an artist offline under a name another device then takes (the backend
// refuses it with its tour and show dates); once, a tour is deleted with its show dates while another device
// edits them offline. At the end every device syncs, and the run checks that no saved value is lost, no deleted
// record came back, every local copy equals the server's rows, refused records stay on their device (marked,
// with their dependents), edits of deleted records were reported, and no other queue entry is stuck.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { createConfirmedAccount, localBackendServiceKey, readLocalBackend } from '../../backend/testing/localBackend';
import { ChaosDevice, type DeviceKind } from './chaosDevice';
import { ChaosLedger, recordKey } from './chaosLedger';
import { installDeviceClocks, type DeviceClocks } from './deviceClock';
import { seededRandom, type Random } from './seededRandom';

type Row = Record<string, unknown>;

export interface ChaosOptions {
  seed: number;
  /** Stop after this many operations... */
  operations?: number;
  /** ...or after this many minutes, whichever comes first. */
  minutes?: number;
  /** The script that restarts the local backend server. */
  restartBackend: () => void;
}

export interface ChaosReport {
  seed: number;
  operations: number;
  conflicts: number;
  lost: number;
  /** Records the backend refused that stayed on their device, and edits of deleted records reported. */
  refusedKept: number;
  deletedEditsReported: number;
  problems: string[];
}

/** The edited field of each table the run works on. */
const FIELD: Record<string, string> = { tours: 'name', tour_dates: 'date' };
const TABLES = Object.keys(FIELD);
const DEVICE_KINDS: DeviceKind[] = ['sqlite', 'indexeddb', 'sqlite'];
const FINAL_ROUNDS = 8;
/**
 * Clocks apart between devices: the second device runs up to an hour behind (TOURVANE_CHAOS_SKEW_MS, the
 * longest; 0 keeps every clock right), the third 30 s fast until it is set back. The backend keeps the
 * devices' timestamps: nothing may depend on their order.
 */
const SLOW_CLOCK_MS = Number(process.env.TOURVANE_CHAOS_SKEW_MS ?? 3600000);
const FAST_CLOCK_MS = SLOW_CLOCK_MS > 0 ? 30000 : 0;
const SET_BACK_MS = 60000;
/** The log line with which a drain reports an edit of a record deleted elsewhere. */
const DELETED_ELSEWHERE = /\] (\S+) was deleted on the server/;

export function restartLocalBackendServer(root: string): () => void {
  return () => {
    const pidFile = path.join(root, '.local/backend/server.pid');
    const pid = Number(fs.readFileSync(pidFile, 'utf8').trim());
    process.kill(pid, 'SIGTERM');
    execFileSync('bash', [path.join(root, 'backend/scripts/local.sh'), 'start'], { stdio: 'ignore' });
  };
}

class Run {
  readonly ledger = new ChaosLedger();
  readonly devices: ChaosDevice[] = [];
  readonly problems: string[] = [];
  conflicts = 0;
  step = 0;
  artist = { id: '', name: '' };
  /** The artists whose tours the server check reads (the run's own, and refused ones sent again). */
  readonly artistIds: string[] = [];
  /** Show date → its tour, as created. */
  readonly tourOf = new Map<string, string>();
  /** `device|table/id` of edits the device's drain reported as deleted on the server. */
  readonly deletionReports = new Set<string>();
  private current = '';

  constructor(
    readonly random: Random,
    readonly options: ChaosOptions,
    readonly clocks: DeviceClocks,
    readonly email: string,
    readonly service: SupabaseClient,
  ) {}

  /** The device works from here on: its clock is the one `Date` reads. */
  use(device: ChaosDevice): ChaosDevice {
    this.clocks.use(device.clockOffset);
    this.current = device.name;
    return device;
  }

  noteWarning(args: unknown[]): void {
    const found = typeof args[0] === 'string' ? DELETED_ELSEWHERE.exec(args[0]) : null;
    if (found) this.deletionReports.add(this.current + '|' + found[1]);
  }

  private twoDevices(): [ChaosDevice, ChaosDevice] {
    const first = this.random.pick(this.devices);
    return [first, this.random.pick(this.devices.filter((device) => device !== first))];
  }

  private value(device: ChaosDevice, table: string): string {
    return table === 'tour_dates' ? `2027-${device.name}-${this.step}` : `${device.name} edit ${this.step}`;
  }

  private async liveRows(device: ChaosDevice, table: string): Promise<Row[]> {
    return (await device.localRows(table)).filter((row) => !this.ledger.isDeleted(table, String(row.id)) && !this.ledger.isRefused(table, String(row.id)));
  }

  async create(device: ChaosDevice, table: string): Promise<void> {
    const value = this.value(device, table);
    let record: Row;
    if (table === 'tours') {
      record = await device.api.Tour.create({ name: value, artist_id: this.artist.id, artist_name: this.artist.name });
    } else {
      const tours = await this.liveRows(device, 'tours');
      if (tours.length === 0) return;
      record = await device.api.TourvaneTourDate.create({ tour_id: this.random.pick(tours).id as string, date: value });
      this.tourOf.set(String(record.id), String(record.tour_id));
    }
    this.ledger.save({ step: this.step, device: device.name, table, id: String(record.id), field: FIELD[table], value, replaced: undefined });
  }

  /**
   * Edits a record. With `stopping`, the program stops between the local write and its queue entry: the edit
   * is stored on the device and must still reach the server after the restart.
   */
  async edit(device: ChaosDevice, table: string, stopping = false): Promise<void> {
    const rows = await this.liveRows(device, table);
    if (rows.length === 0) return;
    const row = this.random.pick(rows);
    const value = this.value(device, table);
    const api = table === 'tours' ? device.api.Tour : device.api.TourvaneTourDate;
    if (stopping) await device.stopBeforeNextQueueEntry();
    try {
      await api.update(String(row.id), { [FIELD[table]]: value });
    } catch (error) {
      if (!stopping) throw error;
    }
    this.ledger.save({ step: this.step, device: device.name, table, id: String(row.id), field: FIELD[table], value, replaced: row[FIELD[table]] });
    if (stopping) await device.restart();
  }

  async remove(device: ChaosDevice): Promise<void> {
    // Only show dates are deleted: a deleted tour takes its dates out of reach, which no device can tell apart
    // from dates it may no longer read. Deleted dates stay no more than the live ones: a device that missed
    // every delete then still finds at most half of its dates gone at its next pull, while a pull that would
    // remove more than half is taken for an access problem and removes nothing.
    const rows = await this.liveRows(device, 'tour_dates');
    if (rows.length < 4 || !this.ledger.mayDeleteAnother('tour_dates')) return;
    const row = this.random.pick(rows);
    await device.api.TourvaneTourDate.delete(String(row.id));
    this.ledger.markDeleted('tour_dates', String(row.id));
  }

  /** Drains, settles every conflict shown (keeping mine or the server's at random) and pulls. */
  async sync(device: ChaosDevice, choose: () => 'local' | 'server'): Promise<void> {
    await device.engine.processQueue();
    for (const conflict of await device.engine.getConflictRecords()) {
      this.conflicts += 1;
      this.ledger.conflictShown(device.name, conflict.tableName, conflict.recordId, this.step);
      const choice = device.network.cut ? 'server' : choose();
      const field = FIELD[conflict.tableName];
      try {
        await device.engine.resolveConflict(Number(conflict.id), choice);
        if (choice === 'local' && field) {
          // Keeping mine knowingly replaces the server's value that the dialog showed.
          this.ledger.save({
            step: this.step,
            device: device.name,
            table: conflict.tableName,
            id: conflict.recordId,
            field,
            value: conflict.localVersion?.[field],
            replaced: conflict.serverVersion?.[field],
          });
        }
      } catch {
        // A refused "keep mine" keeps the conflict for a later sync.
      }
    }
    await device.pull(TABLES);
  }

  /**
   * A device creates an artist offline, with a tour and a show date, under a name another device then takes
   * online: the backend refuses the artist when the first device sends it; the three records must stay there.
   */
  async refusedName(): Promise<void> {
    const [maker, taker] = this.twoDevices();
    this.use(maker).network.cut = true;
    const name = `Chaos taken ${this.options.seed} ${this.step} ${Date.now()}`;
    const artist = await maker.api.Artist.create({ name, owner_email: this.email });
    const root = recordKey('artists', String(artist.id));
    this.ledger.expectRefused(maker.name, 'artists', String(artist.id));
    const tourName = this.value(maker, 'tours');
    const tour = await maker.api.Tour.create({ name: tourName, artist_id: artist.id, artist_name: name });
    this.ledger.save({ step: this.step, device: maker.name, table: 'tours', id: String(tour.id), field: 'name', value: tourName, replaced: undefined });
    this.ledger.expectRefused(maker.name, 'tours', String(tour.id), root);
    const day = this.value(maker, 'tour_dates');
    const date = await maker.api.TourvaneTourDate.create({ tour_id: tour.id, date: day });
    this.ledger.save({ step: this.step, device: maker.name, table: 'tour_dates', id: String(date.id), field: 'date', value: day, replaced: undefined });
    this.ledger.expectRefused(maker.name, 'tour_dates', String(date.id), root);
    await maker.settle();
    this.use(taker).network.cut = false;
    taker.network.loseAnswerIn = 0;
    await taker.api.Artist.create({ name, owner_email: this.email });
    await taker.settle();
  }

  /** The fast clock is set back a minute between two offline edits of one tour: the later edit must be sent. */
  async clockSetBack(device: ChaosDevice): Promise<void> {
    const tours = await this.liveRows(this.use(device), 'tours');
    if (tours.length === 0) return;
    const row = this.random.pick(tours);
    device.network.cut = true;
    let shown = row.name;
    for (const setBack of [0, SET_BACK_MS]) {
      device.clockOffset -= setBack;
      this.use(device);
      this.step += 1;
      const value = this.value(device, 'tours');
      await device.api.Tour.update(String(row.id), { name: value });
      this.ledger.save({ step: this.step, device: device.name, table: 'tours', id: String(row.id), field: 'name', value, replaced: shown });
      shown = value;
    }
    await device.settle();
  }

  /**
   * One device deletes a tour (its show dates go with it) while another edits the tour and its dates offline:
   * the other device must end without them and report its edits; creates under the tour still unsent are refused.
   */
  async cascadeDelete(): Promise<void> {
    const [deleter, editor] = this.twoDevices();
    for (const device of [deleter, editor]) {
      device.network.cut = false;
      device.network.loseAnswerIn = 0;
      await this.sync(this.use(device), () => 'server');
    }
    const editorTours = new Set((await this.liveRows(editor, 'tours')).map((row) => String(row.id)));
    const tours = (await this.liveRows(deleter, 'tours')).filter((row) => editorTours.has(String(row.id)));
    if (tours.length < 3) return;
    const dateCount = async (tourId: string) => (await this.liveRows(editor, 'tour_dates')).filter((row) => row.tour_id === tourId).length;
    const counts = await Promise.all(tours.map((row) => dateCount(String(row.id))));
    // The tour with the fewest show dates, but some (a pull that removes more than half is taken for an access problem).
    const fewest = Math.min(...counts.filter((count) => count > 0), Infinity);
    const tour = tours[Number.isFinite(fewest) ? counts.indexOf(fewest) : 0];
    const tourId = String(tour.id);

    this.use(editor).network.cut = true;
    const dates = (await this.liveRows(editor, 'tour_dates')).filter((row) => row.tour_id === tourId);
    for (const row of [tour, ...dates.slice(0, 2)]) {
      const table = row === tour ? 'tours' : 'tour_dates';
      this.step += 1;
      const value = this.value(editor, table);
      const api = table === 'tours' ? editor.api.Tour : editor.api.TourvaneTourDate;
      await api.update(String(row.id), { [FIELD[table]]: value });
      this.ledger.save({ step: this.step, device: editor.name, table, id: String(row.id), field: FIELD[table], value, replaced: row[FIELD[table]] });
      this.ledger.mustReport.push({ device: editor.name, table, id: String(row.id) });
    }
    await editor.settle();

    const onServer = await this.service.from('tour_dates').select('id').eq('tour_id', tourId);
    if (onServer.error) throw new Error(onServer.error.message);
    await this.use(deleter).api.Tour.delete(tourId);
    await deleter.settle();
    this.ledger.markDeleted('tours', tourId);
    const deletedDates = new Set((onServer.data as Row[]).map((row) => String(row.id)));
    for (const id of deletedDates) this.ledger.markDeleted('tour_dates', id);
    // Show dates of the tour that a device made and has not sent yet: the backend refuses them now.
    for (const saved of this.ledger.saved) {
      if (saved.table !== 'tour_dates' || saved.replaced !== undefined || this.tourOf.get(saved.id) !== tourId) continue;
      if (deletedDates.has(saved.id) || this.ledger.isDeleted('tour_dates', saved.id)) continue;
      this.ledger.expectRefused(saved.device, 'tour_dates', saved.id);
    }
  }

  async operate(device: ChaosDevice): Promise<void> {
    this.use(device);
    const roll = this.random.next();
    const table = this.random.pick(TABLES);
    if (this.random.chance(0.08)) device.network.loseAnswerIn = 1 + this.random.below(3);
    if (roll < 0.32) await this.edit(device, table);
    else if (roll < 0.48) await this.create(device, table);
    else if (roll < 0.55) await this.remove(device);
    else if (roll < 0.68) await this.sync(device, () => this.random.pick(['local', 'server'] as const));
    else if (roll < 0.82) device.network.cut = !device.network.cut;
    else if (roll < 0.85) await device.restart();
    else if (roll < 0.87) await this.edit(device, table, true);
    else await (table === 'tours' ? device.api.Tour.list() : device.api.TourvaneTourDate.list());
    await device.settle();
  }

  async finish(): Promise<void> {
    for (const device of this.devices) {
      device.network.cut = false;
      device.network.loseAnswerIn = 0;
    }
    // The user renames some refused artists and sends them again; the others stay refused on their device.
    for (const [record, refusal] of [...this.ledger.refused]) {
      if (refusal.root !== record || !record.startsWith('artists/') || !this.random.chance(0.5)) continue;
      const device = this.devices.find((candidate) => candidate.name === refusal.device)!;
      const id = record.slice('artists/'.length);
      await this.use(device).api.Artist.update(id, { name: `Chaos renamed ${this.options.seed} ${this.step} ${Date.now()}` });
      await device.settle();
      this.ledger.resend(record);
      this.artistIds.push(id);
    }
    for (let round = 0; round < FINAL_ROUNDS; round += 1) {
      this.step += 1;
      for (const device of this.devices) await this.sync(this.use(device), () => 'server');
      const waiting = await Promise.all(this.devices.map((device) => device.queueEntries()));
      if (waiting.every((entries) => entries.length === 0)) break;
    }
    this.step += 1;
    for (const device of this.devices) await this.use(device).pull(TABLES);
  }

  /** Refused records stay on their device, the root marked with the backend's reason; nothing else is refused. */
  private async checkRefusals(device: ChaosDevice): Promise<void> {
    for (const [record, refusal] of this.ledger.refused) {
      if (refusal.device !== device.name) continue;
      const [table, id] = record.split('/');
      const row = await device.localRecord(table, id);
      if (!row || row._deleted === true) this.problems.push(`${device.name}: dropped ${record}, which the backend refused`);
      else if (refusal.root === record && typeof row._syncRefusal !== 'string') this.problems.push(`${device.name}: ${record} is not marked as refused`);
    }
    for (const table of [...TABLES, 'artists']) {
      for (const row of await device.localRows(table)) {
        const record = recordKey(table, String(row.id));
        if (row._syncRefusal && this.ledger.refused.get(record)?.device !== device.name) {
          this.problems.push(`${device.name}: ${record} refused unexpectedly (${String(row._syncRefusal)})`);
        }
      }
    }
  }

  /** Edits of records deleted elsewhere were reported on their device: a conflict, a refusal or the drain's word. */
  private checkReports(): void {
    for (const edit of this.ledger.mustReport) {
      const record = recordKey(edit.table, edit.id);
      const shown = this.ledger.conflictsShown.some((c) => c.device === edit.device && c.table === edit.table && c.id === edit.id);
      const refused = this.ledger.refused.get(record)?.device === edit.device;
      if (!shown && !refused && !this.deletionReports.has(edit.device + '|' + record)) {
        this.problems.push(`${edit.device}: its edit of ${record}, deleted elsewhere, was dropped without a word`);
      }
    }
  }

  async check(server: Map<string, Row>): Promise<number> {
    this.checkReports();
    for (const device of this.devices) {
      await this.checkRefusals(device);
      const keptHere = (record: string) => this.ledger.refused.get(record)?.device === device.name;
      const stuck = (await device.queueEntries()).filter((entry) => !keptHere(recordKey(entry.tableName, String(entry.recordId))));
      if (stuck.length > 0) {
        this.problems.push(`${device.name}: ${stuck.length} queue entries stuck (${stuck.map((entry) => entry.tableName + '/' + entry.operation + '/' + entry.status + ' ' + (entry.lastError ?? '')).join('; ')})`);
      }
      for (const table of TABLES) {
        const local = new Map((await device.localRows(table)).map((row) => [recordKey(table, String(row.id)), row]));
        for (const [key, row] of server) {
          if (!key.startsWith(table + '/')) continue;
          const mine = local.get(key);
          if (!mine) this.problems.push(`${device.name}: lacks ${key}`);
          else if (mine[FIELD[table]] !== row[FIELD[table]]) this.problems.push(`${device.name}: ${key} has ${String(mine[FIELD[table]])}, the server ${String(row[FIELD[table]])}`);
        }
        for (const key of local.keys()) if (!server.has(key) && !keptHere(key)) this.problems.push(`${device.name}: keeps ${key}, which the server does not have`);
      }
    }
    for (const key of this.ledger.deleted) if (server.has(key)) this.problems.push(`${key} came back after its delete`);
    const lost = this.ledger.lost(server);
    for (const saved of lost) this.problems.push(`lost: ${saved.device} saved ${saved.table}/${saved.id}.${saved.field} = ${String(saved.value)} at step ${saved.step}`);
    return lost.length;
  }
}

async function serverRows(service: SupabaseClient, artistIds: string[]): Promise<Map<string, Row>> {
  const rows = new Map<string, Row>();
  const tours = await service.from('tours').select('*').in('artist_id', artistIds);
  if (tours.error) throw new Error(tours.error.message);
  for (const row of tours.data as Row[]) rows.set(recordKey('tours', String(row.id)), row);
  const ids = (tours.data as Row[]).map((row) => String(row.id));
  const dates = await service.from('tour_dates').select('*').in('tour_id', ids);
  if (dates.error) throw new Error(dates.error.message);
  for (const row of dates.data as Row[]) rows.set(recordKey('tour_dates', String(row.id)), row);
  return rows;
}

export async function runChaos(options: ChaosOptions): Promise<ChaosReport> {
  const random = seededRandom(options.seed);
  const backend = readLocalBackend();
  const email = `chaos-${options.seed}-${Date.now()}@tourvane.test`;
  const password = 'Chaos-pass-123';
  await createConfirmedAccount(backend, email, password);
  const service = createClient(backend.url, localBackendServiceKey(), { auth: { persistSession: false, autoRefreshToken: false } });
  const clocks = installDeviceClocks();
  const run = new Run(random, options, clocks, email, service);
  const warn = console.warn;
  console.warn = (...args: unknown[]) => {
    run.noteWarning(args);
    warn(...args);
  };
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tourvane-chaos-'));
  try {
    // The first device keeps real time, the second may run behind, the third runs fast until it is set back.
    const offsets = [0, -random.below(SLOW_CLOCK_MS + 1), FAST_CLOCK_MS];
    for (const [index, kind] of DEVICE_KINDS.entries()) {
      const device = new ChaosDevice(`d${index + 1}`, kind, fs.mkdtempSync(path.join(root, `d${index + 1}-`)), backend.url, backend.publicKey);
      device.clockOffset = offsets[index];
      run.use(device);
      const signIn = await device.client.auth.signInWithPassword({ email, password });
      if (signIn.error) throw new Error('Sign-in failed: ' + signIn.error.message);
      await device.start();
      run.devices.push(device);
    }
    const [first] = run.devices;
    run.use(first);
    const artist = await first.api.Artist.create({ name: `Chaos band ${options.seed} ${Date.now()}`, owner_email: email });
    run.artist = { id: String(artist.id), name: String(artist.name) };
    run.artistIds.push(run.artist.id);
    for (let n = 0; n < 3; n += 1) {
      run.step += 1;
      await run.create(first, 'tours');
      for (let d = 0; d < 4; d += 1) await run.create(first, 'tour_dates');
    }
    for (const device of run.devices) await run.use(device).pull(TABLES);

    const deadline = clocks.realNow() + (options.minutes ?? Infinity) * 60000;
    const limit = options.operations ?? Infinity;
    const span = Number.isFinite(limit) ? limit : 150;
    const restartAt = Number.isFinite(limit) ? Math.floor(limit / 2) : 50 + random.below(100);
    // The one-off faults, each at a seeded point of the first part of the run.
    const refusalAt = 1 + random.below(Math.floor(span / 4));
    const setBackAt = 1 + random.below(Math.floor(span / 3));
    const cascadeAt = Math.floor(span / 4) + random.below(Math.floor(span / 4));
    let operations = 0;
    while (operations < limit && clocks.realNow() < deadline) {
      run.step += 1;
      operations += 1;
      if (operations === restartAt) options.restartBackend();
      if (operations === refusalAt) await run.refusedName();
      if (operations === setBackAt) await run.clockSetBack(run.devices[2]);
      if (operations === cascadeAt) await run.cascadeDelete();
      await run.operate(random.pick(run.devices));
    }
    await run.finish();
    const lost = await run.check(await serverRows(service, run.artistIds));
    for (const device of run.devices) await device.stop();
    return {
      seed: options.seed,
      operations,
      conflicts: run.conflicts,
      lost,
      refusedKept: run.ledger.refused.size,
      deletedEditsReported: run.ledger.mustReport.length,
      problems: run.problems,
    };
  } finally {
    console.warn = warn;
    clocks.restore();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

export function reportLine(report: ChaosReport): string {
  return `[chaos] operations ${report.operations}, conflicts surfaced ${report.conflicts}, refused kept ${report.refusedKept}, deleted edits reported ${report.deletedEditsReported}, writes lost ${report.lost}, seed ${report.seed}`;
}
