// The chaos run: three devices of one user (SQLite files and the browser store) make creates, edits and deletes
// on tours and show dates against the real local backend, while their networks are cut and restored, answers
// are lost, devices restart (also while a write is being stored, and right after one was stored), and the
// backend server restarts once. Among the steps come the faults of life on the road: a record made offline
// under a name another device then takes (the backend refuses it, with what depends on it), a clock set back
// between two edits or skewed, a tour deleted with its show dates while another device edits them offline, and
// a device away longer than the backend keeps its deletion log while most of its tours are deleted elsewhere.
// One scheduler decides every step from the seed (chaosScheduler), so a seed replays step for step; each step
// is written to the step log. After every step, every unsent edit on the device that acted must have the
// queue entry that sends it. At the end every device syncs, and the run checks that no saved value is lost, no
// deleted record came back, every local copy equals the server's rows, refused records stay on their device
// (marked, with their dependents), edits of deleted records were reported, and no other queue entry is stuck.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { createConfirmedAccount, localBackendServiceKey, readLocalBackend } from '../../backend/testing/localBackend';
import { ChaosDevice, type DeviceKind } from './chaosDevice';
import { awayPastDeletionLog, cascadeDelete, clockSetBack, clockSkew, refusedName } from './chaosFaults';
import { ChaosLedger, recordKey } from './chaosLedger';
import { ChaosNetwork } from './chaosNetwork';
import { ChaosScheduler, TABLES, type Step } from './chaosScheduler';
import { installDeviceClocks, type DeviceClocks } from './deviceClock';
import type { Random } from './seededRandom';

type Row = Record<string, unknown>;

export interface ChaosOptions {
  seed: number;
  /** How many steps the run makes (fixed by the seed and this number, whatever the time taken). */
  steps: number;
  /** Restarts the local backend server; answers once it serves again. */
  restartBackend: () => Promise<void>;
  /** Where the step log is written (none: kept in memory only). */
  stepLog?: string | null;
}

export interface ChaosReport {
  seed: number;
  steps: number;
  conflicts: number;
  lost: number;
  /** Records the backend refused that stayed on their device, and edits of deleted records reported. */
  refusedKept: number;
  deletedEditsReported: number;
  /** How many times each fault came. */
  faults: Record<string, number>;
  problems: string[];
  stepLog: string | null;
}

/** The edited field of each table the run works on. */
export const FIELD: Record<string, string> = { tours: 'name', tour_dates: 'date' };
const DEVICE_KINDS: DeviceKind[] = ['sqlite', 'indexeddb', 'sqlite'];
const FINAL_ROUNDS = 8;
/**
 * Clocks apart between devices: the second device runs up to an hour behind (TOURVANE_CHAOS_SKEW_MS, the
 * longest; 0 keeps every clock right), the third 30 s fast until it is set back. The backend keeps the
 * devices' timestamps: nothing may depend on their order.
 */
const SLOW_CLOCK_MS = Number(process.env.TOURVANE_CHAOS_SKEW_MS ?? 3600000);
const FAST_CLOCK_MS = SLOW_CLOCK_MS > 0 ? 30000 : 0;
/** The log line with which a drain reports an edit of a record deleted elsewhere. */
const DELETED_ELSEWHERE = /\] (\S+) was deleted on the server/;
/** What names the records in the step log: artists, tours and show dates, numbered as made. */
const PREFIX: Record<string, string> = { artists: 'A', tours: 'T', tour_dates: 'D' };

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function running(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/**
 * Restarts the local backend server and answers once the new one serves the tables: the old one has ended
 * before the new one starts, and the first request of the run after the restart never meets a server still
 * coming up (which would make the run's course depend on how fast it comes up).
 */
export function restartLocalBackendServer(root: string): () => Promise<void> {
  return async () => {
    const pidFile = path.join(root, '.local/backend/server.pid');
    const pid = Number(fs.readFileSync(pidFile, 'utf8').trim());
    process.kill(pid, 'SIGTERM');
    while (running(pid)) await pause(50);
    execFileSync('bash', [path.join(root, 'backend/scripts/local.sh'), 'start'], { stdio: 'ignore' });
    const backend = readLocalBackend();
    const key = localBackendServiceKey();
    for (;;) {
      const answer = await fetch(`${backend.url}/rest/v1/tours?select=id&limit=1`, { headers: { apikey: key, Authorization: `Bearer ${key}` } }).catch(() => null);
      if (answer?.ok) break;
      await pause(100);
    }
  };
}

const sameInstant = (a: unknown, b: unknown) => typeof a === 'string' && typeof b === 'string' && Date.parse(a) === Date.parse(b);

export class Run {
  readonly ledger = new ChaosLedger();
  readonly devices: ChaosDevice[] = [];
  readonly problems: string[] = [];
  readonly faults: Record<string, number> = {};
  conflicts = 0;
  step = 0;
  artist = { id: '', name: '' };
  /** The artists whose tours the server check reads (the run's own, and refused ones sent again). */
  readonly artistIds: string[] = [];
  /** Show date → its tour, as created. */
  readonly tourOf = new Map<string, string>();
  /** `device|table/id` of edits the device's drain reported as deleted on the server. */
  readonly deletionReports = new Set<string>();
  /** `table/id` → its name in the step log, and each name's number (the order records were made in). */
  private readonly names = new Map<string, { name: string; order: number }>();
  private made = 0;
  private readonly counters = new Map<string, number>();
  /** The devices that worked in the current step. */
  readonly acted = new Set<ChaosDevice>();
  private current = '';

  constructor(
    readonly scheduler: ChaosScheduler,
    readonly options: ChaosOptions,
    readonly clocks: DeviceClocks,
    readonly email: string,
    /** Unique to the run, so that names the backend keeps unique never meet an earlier run's. */
    readonly tag: string,
    readonly service: SupabaseClient,
  ) {}

  /** The device works from here on: its clock is the one `Date` reads. */
  use(device: ChaosDevice): ChaosDevice {
    this.clocks.use(device.clockOffset);
    this.current = device.name;
    this.acted.add(device);
    return device;
  }

  noteWarning(args: unknown[]): void {
    const found = typeof args[0] === 'string' ? DELETED_ELSEWHERE.exec(args[0]) : null;
    if (found) this.deletionReports.add(this.current + '|' + found[1]);
  }

  /** The records whose store log lines go to the step log (TOURVANE_CHAOS_TRACE: their names, as "T20,D7"). */
  private readonly traced = new Set((process.env.TOURVANE_CHAOS_TRACE ?? '').split(',').filter(Boolean));

  /** Writes a store log line about a traced record into the step log, the record named as the log names it. */
  trace(args: unknown[]): void {
    if (this.traced.size === 0) return;
    let line = args.map((arg) => (arg instanceof Error ? arg.message : String(arg))).join(' ');
    let traced = false;
    for (const [key, { name }] of this.names) {
      if (!this.traced.has(name)) continue;
      const id = key.slice(key.indexOf('/') + 1);
      if (!line.includes(id)) continue;
      line = line.split(id).join(name);
      traced = true;
    }
    if (traced) this.scheduler.record(`  ${this.current}: ${line}`);
  }

  /** After a step, how each traced record stands on every device and on the server. */
  async traceStates(): Promise<void> {
    for (const [key, { name }] of this.names) {
      if (!this.traced.has(name)) continue;
      const [table, ...rest] = key.split('/');
      const id = rest.join('/');
      const states: string[] = [];
      for (const device of this.devices) {
        const row = await device.localRecord(table, id);
        const state = !row ? '-' : row._deleted === true ? 'deleted' : row._pendingSync === true ? 'unsent' : 'synced';
        states.push(`${device.name} ${state}${row && row._deleted !== true ? ' ' + JSON.stringify(row[FIELD[table]]) : ''}`);
      }
      const { data, error } = await this.service.from(table).select('*').eq('id', id).maybeSingle();
      const server = error ? 'unread' : data ? JSON.stringify((data as Row)[FIELD[table]]) : '-';
      this.scheduler.record(`  ${name}: ${states.join(', ')}; server ${server}`);
    }
  }

  fault(name: string): void {
    this.faults[name] = (this.faults[name] ?? 0) + 1;
  }

  /** Gives a record made now its name in the step log. */
  named(table: string, id: unknown): string {
    const key = recordKey(table, String(id));
    let known = this.names.get(key);
    if (!known) {
      const number = (this.counters.get(table) ?? 0) + 1;
      this.counters.set(table, number);
      this.made += 1;
      known = { name: (PREFIX[table] ?? table + ' ') + number, order: this.made };
      this.names.set(key, known);
    }
    return known.name;
  }

  nameOf(table: string, id: unknown): string {
    return this.names.get(recordKey(table, String(id)))?.name ?? table + '/' + String(id);
  }

  /** A record key (`table/id`) as the step log names it. */
  nameOfKey(key: string): string {
    const [table, ...id] = key.split('/');
    return this.nameOf(table, id.join('/'));
  }

  value(device: ChaosDevice, table: string): string {
    return table === 'tour_dates' ? `2027-${device.name}-${this.step}` : `${device.name} edit ${this.step}`;
  }

  /** The device's live records of the table the run may still work on, in the order they were made. */
  async liveRows(device: ChaosDevice, table: string): Promise<Row[]> {
    const order = (row: Row) => this.names.get(recordKey(table, String(row.id)))?.order ?? Infinity;
    return (await device.localRows(table))
      .filter((row) => !this.ledger.isDeleted(table, String(row.id)) && !this.ledger.isRefused(table, String(row.id)))
      .sort((a, b) => order(a) - order(b));
  }

  entity(device: ChaosDevice, table: string) {
    return table === 'tours' ? device.api.Tour : device.api.TourvaneTourDate;
  }

  async create(device: ChaosDevice, table: string, random: Random): Promise<string> {
    const value = this.value(device, table);
    let record: Row;
    if (table === 'tours') {
      record = await device.api.Tour.create({ name: value, artist_id: this.artist.id, artist_name: this.artist.name });
    } else {
      const tours = await this.liveRows(device, 'tours');
      if (tours.length === 0) return 'no tour';
      const tour = random.pick(tours);
      record = await device.api.TourvaneTourDate.create({ tour_id: tour.id as string, date: value });
      this.tourOf.set(String(record.id), String(record.tour_id));
    }
    this.ledger.save({ step: this.step, device: device.name, table, id: String(record.id), field: FIELD[table], value, replaced: undefined });
    return this.named(table, record.id) + (table === 'tour_dates' ? ' of ' + this.nameOf('tours', record.tour_id) : '') + ' = ' + value;
  }

  async edit(device: ChaosDevice, table: string, random: Random): Promise<string> {
    const rows = await this.liveRows(device, table);
    if (rows.length === 0) return 'nothing to edit';
    const row = random.pick(rows);
    const value = this.value(device, table);
    await this.entity(device, table).update(String(row.id), { [FIELD[table]]: value });
    this.ledger.save({ step: this.step, device: device.name, table, id: String(row.id), field: FIELD[table], value, replaced: row[FIELD[table]] });
    return this.nameOf(table, row.id) + ' = ' + value;
  }

  /**
   * The program stops around an edit: during the write (nothing of it may be stored: the user was not told it
   * was saved) or right after it was stored, before it was sent (it must reach the server after the restart).
   */
  async stop(device: ChaosDevice, table: string, random: Random): Promise<string> {
    const rows = await this.liveRows(device, table);
    if (rows.length === 0) return 'nothing to edit';
    const row = random.pick(rows);
    const value = this.value(device, table);
    const api = this.entity(device, table);
    let outcome: string;
    if (random.chance(0.5)) {
      await device.stopDuringNextWrite();
      const stored = await api.update(String(row.id), { [FIELD[table]]: value }).then(
        () => true,
        () => false,
      );
      if (stored) this.problems.push(`${device.name}: an edit of ${this.nameOf(table, row.id)} was answered as saved although the program stopped during its write (step ${this.step})`);
      outcome = 'during the write of ' + this.nameOf(table, row.id);
    } else {
      const wasCut = device.network.cut;
      device.network.cut = true;
      await api.update(String(row.id), { [FIELD[table]]: value });
      this.ledger.save({ step: this.step, device: device.name, table, id: String(row.id), field: FIELD[table], value, replaced: row[FIELD[table]] });
      device.network.cut = wasCut;
      outcome = 'after storing ' + this.nameOf(table, row.id) + ' = ' + value;
    }
    await device.restart();
    return outcome;
  }

  async remove(device: ChaosDevice, random: Random): Promise<string> {
    // Only show dates here (tours go with their dates in the cascade faults). Deleted dates stay no more than
    // the live ones, so that the run keeps dates to work on.
    const rows = await this.liveRows(device, 'tour_dates');
    if (rows.length < 4 || !this.ledger.mayDeleteAnother('tour_dates')) return 'nothing to delete';
    const row = random.pick(rows);
    await device.api.TourvaneTourDate.delete(String(row.id));
    this.ledger.markDeleted('tour_dates', String(row.id));
    return this.nameOf('tour_dates', row.id);
  }

  /** Drains, settles every conflict shown (keeping mine or the server's as `choose` says) and pulls. */
  async sync(device: ChaosDevice, choose: () => 'local' | 'server'): Promise<string> {
    this.use(device);
    await device.engine.processQueue();
    await device.settle();
    const choices: string[] = [];
    for (const conflict of await device.engine.getConflictRecords()) {
      this.conflicts += 1;
      this.ledger.conflictShown(device.name, conflict.tableName, conflict.recordId, this.step);
      const choice = device.network.cut ? 'server' : choose();
      const field = FIELD[conflict.tableName];
      try {
        await device.engine.resolveConflict(Number(conflict.id), choice);
        choices.push(this.nameOf(conflict.tableName, conflict.recordId) + ' ' + choice);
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
        choices.push(this.nameOf(conflict.tableName, conflict.recordId) + ' kept');
      }
      await device.settle();
    }
    await device.pull(TABLES);
    return choices.length > 0 ? 'conflicts: ' + choices.join(', ') : '';
  }

  /** One step of the scheduler's, on the device it names. */
  async perform(step: Step): Promise<string> {
    const device = this.use(this.devices[step.device]);
    const other = this.devices[step.other];
    const { random, table } = step;
    if (step.loseAnswerIn > 0) device.network.loseAnswerIn = step.loseAnswerIn;
    switch (step.action) {
      case 'edit':
        return this.edit(device, table, random);
      case 'create':
        return this.create(device, table, random);
      case 'remove':
        return this.remove(device, random);
      case 'sync':
        return this.sync(device, () => random.pick(['local', 'server'] as const));
      case 'network':
        device.network.cut = !device.network.cut;
        return device.network.cut ? 'cut' : 'restored';
      case 'restart':
        await device.restart();
        return '';
      case 'stop':
        return this.stop(device, table, random);
      case 'list':
        await this.entity(device, table).list();
        return '';
      case 'refusedName':
        return refusedName(this, device, other);
      case 'clockSetBack':
        return clockSetBack(this, device, random);
      case 'clockSkew':
        return clockSkew(this, device, random);
      case 'cascadeDelete':
        return cascadeDelete(this, device, other, random);
      case 'awayPastDeletionLog':
        return awayPastDeletionLog(this, device, other, random);
    }
  }

  /** After a step: every unsent edit on the devices that worked has the queue entry that sends it. */
  async checkUnsentWorkQueued(device: ChaosDevice): Promise<string> {
    const entries = await device.queueEntries();
    const counts: string[] = [];
    for (const table of TABLES) {
      const rows = await device.localRows(table);
      counts.push((PREFIX[table] ?? table) + rows.length);
      for (const row of rows) {
        if (row._pendingSync !== true) continue;
        const sent = entries.some(
          (entry) => entry.tableName === table && entry.recordId === row.id && (entry.operation === 'delete' || sameInstant(entry.data?.updated_at, row.updated_at)),
        );
        if (!sent) this.problems.push(`${device.name}: ${this.nameOf(table, row.id)} holds an unsent edit that no queue entry sends (step ${this.step})`);
      }
    }
    return `${device.name} q${entries.length} c${await device.conflictCount()} ${counts.join(' ')}`;
  }

  async finish(random: Random): Promise<void> {
    for (const device of this.devices) {
      device.network.cut = false;
      device.network.loseAnswerIn = 0;
    }
    // The user renames some refused artists and sends them again; the others stay refused on their device.
    for (const [record, refusal] of [...this.ledger.refused]) {
      if (refusal.root !== record || !record.startsWith('artists/') || !random.chance(0.5)) continue;
      const device = this.devices.find((candidate) => candidate.name === refusal.device)!;
      const id = record.slice('artists/'.length);
      await this.use(device).api.Artist.update(id, { name: `Chaos renamed ${this.tag} ${this.step} ${this.nameOf('artists', id)}` });
      await device.settle();
      this.ledger.resend(record);
      this.artistIds.push(id);
      this.scheduler.record(`final ${device.name} renames ${this.nameOf('artists', id)}`);
    }
    for (let round = 0; round < FINAL_ROUNDS; round += 1) {
      this.step += 1;
      for (const device of this.devices) await this.sync(device, () => 'server');
      const waiting = await Promise.all(this.devices.map((device) => device.queueEntries()));
      this.scheduler.record(`final round ${round + 1}: ${waiting.map((entries, index) => this.devices[index].name + ' q' + entries.length).join(' ')}`);
      await this.traceStates();
      if (waiting.every((entries) => entries.length === 0)) break;
    }
    this.step += 1;
    for (const device of this.devices) await this.use(device).pull(TABLES);
  }

  /** Records the device may keep, refused: those the run made to be refused, and those it may be (see mayBeRefused). */
  private keptRefused(device: ChaosDevice, record: string, row?: Row | null): boolean {
    if (this.ledger.refused.get(record)?.device === device.name) return true;
    return this.ledger.mayBeRefused.get(record) === device.name && (row === undefined || typeof row?._syncRefusal === 'string');
  }

  /** Refused records stay on their device, the root marked with the backend's reason; nothing else is refused. */
  private async checkRefusals(device: ChaosDevice): Promise<void> {
    for (const [record, refusal] of this.ledger.refused) {
      if (refusal.device !== device.name) continue;
      const [table, id] = record.split('/');
      const row = await device.localRecord(table, id);
      if (!row || row._deleted === true) this.problems.push(`${device.name}: dropped ${this.nameOfKey(record)}, which the backend refused`);
      else if (refusal.root === record && typeof row._syncRefusal !== 'string') this.problems.push(`${device.name}: ${this.nameOfKey(record)} is not marked as refused`);
    }
    for (const table of [...TABLES, 'artists']) {
      for (const row of await device.localRows(table)) {
        const record = recordKey(table, String(row.id));
        if (row._syncRefusal && !this.keptRefused(device, record, row)) {
          this.problems.push(`${device.name}: ${this.nameOfKey(record)} refused unexpectedly (${String(row._syncRefusal)})`);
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
        this.problems.push(`${edit.device}: its edit of ${this.nameOfKey(record)}, deleted elsewhere, was dropped without a word`);
      }
    }
  }

  async check(server: Map<string, Row>): Promise<number> {
    this.checkReports();
    for (const device of this.devices) {
      await this.checkRefusals(device);
      const refusedHere = new Map<string, Row>();
      for (const table of TABLES) for (const row of await device.localRows(table)) if (row._syncRefusal) refusedHere.set(recordKey(table, String(row.id)), row);
      const keptHere = (record: string) => this.keptRefused(device, record, refusedHere.get(record) ?? null);
      const stuck = (await device.queueEntries()).filter((entry) => !keptHere(recordKey(entry.tableName, String(entry.recordId))));
      if (stuck.length > 0) {
        const described = stuck.map((entry) => this.nameOf(entry.tableName, entry.recordId) + '/' + entry.operation + '/' + entry.status + ' ' + (entry.lastError ?? ''));
        this.problems.push(`${device.name}: ${stuck.length} queue entries stuck (${described.join('; ')})`);
      }
      for (const table of TABLES) {
        const local = new Map((await device.localRows(table)).map((row) => [recordKey(table, String(row.id)), row]));
        const field = FIELD[table];
        for (const [key, row] of server) {
          if (!key.startsWith(table + '/')) continue;
          const mine = local.get(key);
          if (!mine) this.problems.push(`${device.name}: lacks ${this.nameOfKey(key)}`);
          else if (mine[field] !== row[field]) this.problems.push(`${device.name}: ${this.nameOfKey(key)} has ${String(mine[field])}, the server ${String(row[field])}`);
        }
        for (const key of local.keys()) if (!server.has(key) && !keptHere(key)) this.problems.push(`${device.name}: keeps ${this.nameOfKey(key)}, which the server does not have`);
      }
    }
    for (const key of this.ledger.deleted) {
      if (server.has(key) && !this.ledger.cameBackAllowed(key)) this.problems.push(`${this.nameOfKey(key)} came back after its delete`);
    }
    const lost = this.ledger.lost(server);
    for (const saved of lost) {
      this.problems.push(`lost: ${saved.device} saved ${this.nameOf(saved.table, saved.id)}.${saved.field} = ${String(saved.value)} at step ${saved.step}`);
    }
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

/** Each fault once, early in the run (a short run meets them all); later they come as the scheduler draws them. */
const ONE_OFF_FAULTS = ['refusedName', 'clockSetBack', 'cascadeDelete', 'awayPastDeletionLog'] as const;

export async function runChaos(options: ChaosOptions): Promise<ChaosReport> {
  const backend = readLocalBackend();
  const startedAt = Date.now();
  const tag = `${options.seed}-${startedAt}`;
  const email = `chaos-${tag}@tourvane.test`;
  const password = 'Chaos-pass-123';
  await createConfirmedAccount(backend, email, password);
  const network = new ChaosNetwork();
  const service = createClient(backend.url, localBackendServiceKey(), {
    global: { fetch: network.fetchFor(null) },
    auth: { persistSession: false, autoRefreshToken: false },
  });
  const clocks = installDeviceClocks(startedAt);
  const scheduler = new ChaosScheduler(options.seed, DEVICE_KINDS.length, clocks, options.stepLog ?? null);
  const run = new Run(scheduler, options, clocks, email, tag, service);
  const methods = ['log', 'info', 'warn', 'error'] as const;
  const original = methods.map((method) => console[method]);
  for (const [index, method] of methods.entries()) {
    console[method] = (...args: unknown[]) => {
      if (method === 'warn') run.noteWarning(args);
      run.trace(args);
      original[index](...args);
    };
  }
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tourvane-chaos-'));
  try {
    const start = scheduler.phase('start');
    // The first device keeps the right time, the second may run behind, the third runs fast until it is set back.
    const offsets = [0, -start.below(SLOW_CLOCK_MS + 1), FAST_CLOCK_MS];
    for (const [index, kind] of DEVICE_KINDS.entries()) {
      const device = new ChaosDevice(`d${index + 1}`, kind, fs.mkdtempSync(path.join(root, `d${index + 1}-`)), backend.url, backend.publicKey, network);
      device.clockOffset = offsets[index];
      run.use(device);
      const signIn = await device.client.auth.signInWithPassword({ email, password });
      if (signIn.error) throw new Error('Sign-in failed: ' + signIn.error.message);
      await device.start();
      run.devices.push(device);
      scheduler.record(`start ${device.name} ${kind} clock ${offsets[index]} ms`);
    }
    const [first] = run.devices;
    run.use(first);
    const artist = await first.api.Artist.create({ name: `Chaos band ${tag}`, owner_email: email });
    run.artist = { id: String(artist.id), name: String(artist.name) };
    run.artistIds.push(run.artist.id);
    run.named('artists', artist.id);
    for (let n = 0; n < 3; n += 1) {
      run.step += 1;
      scheduler.record(`start d1 ${await run.create(first, 'tours', start)}`);
      for (let d = 0; d < 4; d += 1) scheduler.record(`start d1 ${await run.create(first, 'tour_dates', start)}`);
    }
    for (const device of run.devices) await run.use(device).pull(TABLES);

    // Each fault once in the first half of the run, the backend server's restart somewhere in it.
    const half = Math.max(ONE_OFF_FAULTS.length + 2, Math.floor(options.steps / 2));
    const oneOffs = new Map<number, (typeof ONE_OFF_FAULTS)[number]>();
    for (const fault of ONE_OFF_FAULTS) {
      let at = 1 + start.below(half);
      while (oneOffs.has(at)) at += 1;
      oneOffs.set(at, fault);
    }
    const restartAt = 1 + start.below(Math.min(options.steps, 150));
    scheduler.step = run.step;
    for (let taken = 0; taken < options.steps; taken += 1) {
      const step = scheduler.next();
      run.step = step.n;
      const oneOff = oneOffs.get(taken + 1);
      if (oneOff) step.action = oneOff;
      run.acted.clear();
      if (taken + 1 === restartAt) {
        await options.restartBackend();
        scheduler.record(`#${step.n} the backend server restarts`);
      }
      const done = await run.perform(step);
      for (const device of run.devices) await device.settle();
      const states: string[] = [];
      for (const device of run.devices) if (run.acted.has(device)) states.push(await run.checkUnsentWorkQueued(device));
      const lose = step.loseAnswerIn > 0 ? ` lose ${step.loseAnswerIn}` : '';
      scheduler.record(`#${step.n} ${run.devices[step.device].name} ${step.action} ${step.table}${lose}${done ? ' ' + done : ''} | ${states.join(' | ')}`);
      await run.traceStates();
      scheduler.advance(step);
    }
    await run.finish(scheduler.phase('finish'));
    const lost = await run.check(await serverRows(service, run.artistIds));
    for (const problem of run.problems) scheduler.record('problem: ' + problem);
    for (const device of run.devices) await device.stop();
    return {
      seed: options.seed,
      steps: options.steps,
      conflicts: run.conflicts,
      lost,
      refusedKept: run.ledger.refused.size,
      deletedEditsReported: run.ledger.mustReport.length,
      faults: run.faults,
      problems: run.problems,
      stepLog: options.stepLog ?? null,
    };
  } finally {
    for (const [index, method] of methods.entries()) console[method] = original[index];
    clocks.restore();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

export function reportLine(report: ChaosReport): string {
  const faults = Object.entries(report.faults)
    .map(([name, count]) => `${name} ${count}`)
    .join(', ');
  return (
    `[chaos] steps ${report.steps}, conflicts surfaced ${report.conflicts}, refused kept ${report.refusedKept}, ` +
    `deleted edits reported ${report.deletedEditsReported}, faults: ${faults || 'none'}, writes lost ${report.lost}, seed ${report.seed}` +
    (report.stepLog ? `, step log ${report.stepLog}` : '')
  );
}
