// The chaos run: devices of one user (two SQLite files, and the browser store open in two tabs) make creates,
// edits and deletes on tours and show dates against the real local backend, while their networks are cut and
// restored, answers are lost, devices restart (also while a write is being stored, and right after one was
// stored), and the backend server restarts once. In overlapping steps several devices work at once and the
// scheduler decides whose request goes next, so a write meets another device's drain, pull or sync half-way.
// Among the steps come the faults of life on the road: a record made offline under a name another device then
// takes (the backend refuses it, with what depends on it), a change of a tour refused after the show dates
// made under it were accepted (then discarded), a clock set back between two edits or skewed, a tour deleted
// with its show dates while another device edits them offline, a device away longer than the backend keeps
// its deletion log while most of its tours are deleted elsewhere, a queue of thousands of writes whose drain
// is cut half-way, and a desktop started from a copy of the other desktop's database. One scheduler decides every step from the seed (chaosScheduler), so a seed replays
// step for step; each step is written to the step log. After every step, every unsent edit on the devices
// that acted must have the queue entry that sends it. At the end every device syncs, and the run checks that
// no saved value is lost, no deleted record came back, every local copy equals the server's rows, refused
// records stay on their device (marked, with their dependents), edits of deleted records were reported, no
// other queue entry is stuck, and no tab was shown its own browser's edit as a conflict.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { createConfirmedAccount, localBackendServiceKey, readLocalBackend } from '../testing/localBackend';
import { ChaosDevice, localWriteCount, type DeviceKind } from './chaosDevice';
import { addedColumn, awayPastDeletionLog, bulkCut, cascadeDelete, clockSetBack, clockSkew, copiedDatabase, dropAddedColumn, refusedName, refusedUpdate, removeBulkTour } from './chaosFaults';
import { ChaosLedger, recordKey, type SavedValue } from './chaosLedger';
import { ChaosNetwork } from './chaosNetwork';
import { ChaosScheduler, TABLES, type Action, type Step } from './chaosScheduler';
import { installDeviceClocks, type DeviceClocks } from './deviceClock';
import { installTabLockManager } from '../testing/tabLockManager';
import { seededRandom, type Random } from './seededRandom';

type Row = Record<string, unknown>;

export interface ChaosOptions {
  seed: number;
  /** How many steps the run makes (fixed by the seed and this number, whatever the time taken). */
  steps: number;
  /** Restarts the local backend server; answers once it serves again. */
  restartBackend: () => Promise<void>;
  /** Where the step log is written (none: kept in memory only). */
  stepLog?: string | null;
  /** The report carries the step log's lines (what a replay compares). */
  keepLog?: boolean;
  /**
   * The column the run's migration added stays at the end (runs side by side: another run's devices may hold
   * rows with it; tools/chaos-seeds.sh drops them all once every run ended).
   */
  keepAddedColumn?: boolean;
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
  log?: readonly string[];
}

/** What a device may do while others work at once. */
const OVERLAPPING: Action[] = ['edit', 'edit', 'create', 'sync', 'sync', 'list', 'remove'];
/** How often an answer carried while devices work at once is held for one to three steps. */
const HELD_ANSWERS = 0.15;
/** Faults that need two devices apart, or a device no other tab shares. */
const FAULTS_OF_TWO = new Set<Action>(['addedColumn', 'refusedName', 'cascadeDelete', 'awayPastDeletionLog', 'bulkCut', 'refusedUpdate']);

/** The edited field of each table the run works on. */
export const FIELD: Record<string, string> = { tours: 'name', tour_dates: 'date' };
/** The devices: two desktops (SQLite files) and a browser (its store) open in two tabs (`tabOf`: the device index whose database it shares). */
const DEVICES: Array<{ kind: DeviceKind; tabOf?: number }> = [{ kind: 'sqlite' }, { kind: 'indexeddb' }, { kind: 'sqlite' }, { kind: 'indexeddb', tabOf: 1 }];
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
    await serving();
  };
}

/**
 * Restarts a server of the run's own, started from `settings` by tools/chaos-seeds.sh (its process id in
 * `settings`.pid), so that runs side by side each restart their own server and never another's.
 */
export function restartOwnServer(serverBin: string, settings: string): () => Promise<void> {
  return async () => {
    const pidFile = settings + '.pid';
    const pid = Number(fs.readFileSync(pidFile, 'utf8').trim());
    process.kill(pid, 'SIGTERM');
    while (running(pid)) await pause(50);
    const log = fs.openSync(settings + '.log', 'a');
    const child = spawn(serverBin, ['serve', '--settings', settings], { detached: true, stdio: ['ignore', log, log] });
    child.unref();
    fs.closeSync(log);
    fs.writeFileSync(pidFile, String(child.pid));
    await serving();
  };
}

/** Answers once the backend serves the tables. */
async function serving(): Promise<void> {
  const backend = readLocalBackend();
  const key = localBackendServiceKey();
  for (;;) {
    const answer = await fetch(`${backend.url}/rest/v1/tours?select=id&limit=1`, { headers: { apikey: key, Authorization: `Bearer ${key}` } }).catch(() => null);
    if (answer?.ok) return;
    await pause(100);
  }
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
  private currentDatabase = '';
  /** While devices work at once: the count of local writes when the step began (see savedStep). */
  private overlapBase: number | null = null;
  /** Tours of long queues, to be deleted with their show dates at step `at`. */
  readonly bulkTours: Array<{ device: ChaosDevice; tourId: string; at: number }> = [];
  /** The run's network (set once the run starts). */
  network: ChaosNetwork | null = null;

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
    this.currentDatabase = device.database;
    this.acted.add(device);
    return device;
  }

  noteWarning(args: unknown[]): void {
    const found = typeof args[0] === 'string' ? DELETED_ELSEWHERE.exec(args[0]) : null;
    if (found) this.deletionReports.add(this.currentDatabase + '|' + found[1]);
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

  /** The ids of every record the run made. */
  recordIds(): string[] {
    return [...this.names.keys()].map((key) => key.slice(key.indexOf('/') + 1));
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

  /**
   * The ledger's step of a value just saved on the device. While devices work at once, values saved in one
   * step are ordered as their local writes were (two tabs' edits of one record: the later write replaces the other).
   */
  private savedStep(device: ChaosDevice, table: string, id: string): number {
    if (this.overlapBase === null) return this.step;
    return this.step + Math.max(0, device.lastWriteOf(table, id) - this.overlapBase) / 100000;
  }

  /** The ledger's step of what a device shows now (see savedStep): after every value stored before it. */
  private shownStep(): number {
    if (this.overlapBase === null) return this.step;
    return this.step + Math.max(0, localWriteCount() - this.overlapBase) / 100000;
  }

  entity(device: ChaosDevice, table: string) {
    return table === 'tours' ? device.api.Tour : device.api.TourvaneTourDate;
  }

  /** Makes a record (a show date of `parent`, when given, else of a tour the step picks). */
  async create(device: ChaosDevice, table: string, random: Random, parent?: Row): Promise<string> {
    const value = this.value(device, table);
    let record: Row;
    if (table === 'tours') {
      record = await device.api.Tour.create({ name: value, artist_id: this.artist.id, artist_name: this.artist.name });
    } else {
      const tours = await this.liveRows(device, 'tours');
      if (tours.length === 0) return 'no tour';
      const tour = parent ?? random.pick(tours);
      record = await device.api.TourvaneTourDate.create({ tour_id: tour.id as string, date: value });
      this.tourOf.set(String(record.id), String(record.tour_id));
    }
    this.ledger.save({ step: this.savedStep(device, table, String(record.id)), device: device.database, table, id: String(record.id), field: FIELD[table], value, replaced: undefined });
    return this.named(table, record.id) + (table === 'tour_dates' ? ' of ' + this.nameOf('tours', record.tour_id) : '') + ' = ' + value;
  }

  async edit(device: ChaosDevice, table: string, random: Random): Promise<string> {
    const rows = await this.liveRows(device, table);
    if (rows.length === 0) return 'nothing to edit';
    const row = random.pick(rows);
    const value = this.value(device, table);
    await this.entity(device, table).update(String(row.id), { [FIELD[table]]: value });
    this.ledger.save({ step: this.savedStep(device, table, String(row.id)), device: device.database, table, id: String(row.id), field: FIELD[table], value, replaced: row[FIELD[table]] });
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
      this.ledger.save({ step: this.step, device: device.database, table, id: String(row.id), field: FIELD[table], value, replaced: row[FIELD[table]] });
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
      const shownAt = this.shownStep();
      this.ledger.conflictShown(device.database, conflict.tableName, conflict.recordId, shownAt);
      const choice = device.network.cut ? 'server' : choose();
      const field = FIELD[conflict.tableName];
      const serverValue = conflict.serverVersion?.[field];
      // The same user's edit made on this browser (in another tab, say) is never shown to them as a conflict.
      const own = (saved: SavedValue) =>
        saved.device === device.database && saved.step >= device.ownSince && saved.table === conflict.tableName && saved.id === conflict.recordId && saved.value === serverValue;
      if (field && this.ledger.saved.some(own)) {
        this.problems.push(`${device.name}: ${this.nameOf(conflict.tableName, conflict.recordId)} shown in conflict with its own edit ${String(serverValue)} (step ${this.step})`);
      }
      try {
        await device.engine.resolveConflict(Number(conflict.id), choice);
        choices.push(this.nameOf(conflict.tableName, conflict.recordId) + ' ' + choice);
        if (choice === 'local' && field) {
          // Keeping mine knowingly replaces the server's value that the dialog showed.
          this.ledger.save({
            step: shownAt,
            device: device.database,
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

  /** One ordinary action of a device (also what each device does in an overlapping step). */
  private act(device: ChaosDevice, action: Action, table: Step['table'], random: Random): Promise<string> {
    switch (action) {
      case 'edit':
        return this.edit(device, table, random);
      case 'create':
        return this.create(device, table, random);
      case 'remove':
        return this.remove(device, random);
      case 'sync':
        return this.sync(device, () => random.pick(['local', 'server'] as const));
      case 'list':
        return this.entity(device, table)
          .list()
          .then(() => '');
      default:
        throw new Error(`${action} is not an ordinary action`);
    }
  }

  /**
   * Devices work at once: the step's device and one or two others each take an ordinary action, and the
   * scheduler decides, request by request, whose goes to the backend next. Answers what each came to and the
   * order the requests were carried in.
   */
  private async overlap(first: ChaosDevice, random: Random): Promise<string> {
    const network = this.network;
    if (!network) throw new Error('The run has no network');
    const devices = [first];
    const count = 2 + random.below(2);
    while (devices.length < count) {
      const candidate = random.pick(this.devices);
      if (!devices.includes(candidate)) devices.push(candidate);
    }
    const plans = devices.map((device) => ({
      device,
      action: random.pick(OVERLAPPING),
      table: random.pick(TABLES),
      random: seededRandom(Math.floor(random.next() * 4294967296)),
    }));
    for (const { device } of plans) this.acted.add(device);
    const outcomes = plans.map(() => '');
    /** Work that goes on into later steps tells the step log what it came to when it ends. */
    const lingers = plans.map(() => false);
    const started = this.step;
    this.overlapBase = localWriteCount();
    try {
      const { carried, results } = await network.supervise(
        this.step,
        plans.map((plan, index) => ({
          device: plan.device.network,
          mayLinger: true,
          run: async () => {
            this.use(plan.device);
            try {
              outcomes[index] = await this.act(plan.device, plan.action, plan.table, plan.random);
            } catch (error) {
              outcomes[index] = 'failed: ' + (error instanceof Error ? error.message : String(error));
              throw error;
            } finally {
              if (lingers[index]) this.scheduler.record(`  #${this.step} ends ${plan.device.name} ${plan.action} ${plan.table} of #${started}${outcomes[index] ? ' ' + outcomes[index] : ''}`);
            }
          },
        })),
        (choices) => random.below(choices),
        (name) => this.useNamed(name),
        { holdFor: () => (random.chance(HELD_ANSWERS) ? 1 + random.below(3) : 0) },
      );
      const done = plans.map(({ device, action, table }, index) => {
        const result = results[index];
        lingers[index] = result.status === 'lingers';
        const failed = result.status === 'rejected' ? ' failed: ' + (result.reason instanceof Error ? result.reason.message : String(result.reason)) : '';
        const state = result.status === 'lingers' ? ' goes on (its answer held)' : '';
        return `${device.name} ${action} ${table}${outcomes[index] ? ' ' + outcomes[index] : ''}${failed}${state}`;
      });
      return `${done.join('; ')} | carried ${carried.join(', ') || 'nothing'}`;
    } finally {
      this.overlapBase = null;
    }
  }

  /** The device of this name works from here on (the scheduler lets its request or transaction go). */
  useNamed(name: string): void {
    const device = this.devices.find((candidate) => candidate.network.name === name);
    if (device) this.use(device);
  }

  /** Another device than these with a database of its own (the faults of two devices need two databases). */
  private apart(...from: ChaosDevice[]): ChaosDevice {
    const own = this.devices.filter((device) => !device.isTab);
    return own.find((device) => from.every((other) => other.database !== device.database)) ?? own[0];
  }

  /** One step of the scheduler's, on the device it names. */
  async perform(step: Step): Promise<string> {
    let device = this.use(this.devices[step.device]);
    let other = this.devices[step.other];
    const { random, table } = step;
    if (step.loseAnswerIn > 0) device.network.loseAnswerIn = step.loseAnswerIn;
    if (FAULTS_OF_TWO.has(step.action)) {
      // A tab shares its database (and what it sends) with the other tab: these faults need devices apart.
      if (this.devices.some((tab) => tab !== device && tab.database === device.database)) device = this.use(this.apart());
      if (other.database === device.database || this.devices.some((tab) => tab !== other && tab.database === other.database)) other = this.apart(device);
    }
    switch (step.action) {
      case 'edit':
      case 'create':
      case 'remove':
      case 'sync':
      case 'list':
        return this.act(device, step.action, table, random);
      case 'overlap':
        return this.overlap(device, random);
      case 'network':
        device.network.cut = !device.network.cut;
        return device.network.cut ? 'cut' : 'restored';
      case 'restart':
        await device.restart();
        return '';
      case 'stop':
        return this.stop(device, table, random);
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
      case 'bulkCut':
        return bulkCut(this, device, random);
      case 'addedColumn':
        return addedColumn(this, device, other, random);
      case 'refusedUpdate':
        return refusedUpdate(this, device, random);
      case 'copiedDatabase': {
        const desktops = this.devices.filter((candidate) => candidate.kind === 'sqlite');
        return copiedDatabase(this, random.chance(0.5) ? desktops : [...desktops].reverse());
      }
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
      const device = this.devices.find((candidate) => candidate.database === refusal.device)!;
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
    if (this.ledger.refused.get(record)?.device === device.database) return true;
    return this.ledger.mayBeRefused.get(record) === device.database && (row === undefined || typeof row?._syncRefusal === 'string');
  }

  /** Refused records stay on their device, the root marked with the backend's reason; nothing else is refused. */
  private async checkRefusals(device: ChaosDevice): Promise<void> {
    for (const [record, refusal] of this.ledger.refused) {
      if (refusal.device !== device.database) continue;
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
      // Another tab reads the same database as the device it is a tab of.
      if (device.isTab) continue;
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

/** Every row of the query, page by page (the backend answers at most a page at once). */
async function allRows(query: () => { range: (from: number, to: number) => PromiseLike<{ data: unknown; error: { message: string } | null }> }): Promise<Row[]> {
  const rows: Row[] = [];
  for (let from = 0; ; from += 1000) {
    const { data, error } = await query().range(from, from + 999);
    if (error) throw new Error(error.message);
    rows.push(...(data as Row[]));
    if ((data as Row[]).length < 1000) return rows;
  }
}

async function serverRows(service: SupabaseClient, artistIds: string[]): Promise<Map<string, Row>> {
  const rows = new Map<string, Row>();
  const tours = await allRows(() => service.from('tours').select('*').in('artist_id', artistIds).order('id'));
  for (const row of tours) rows.set(recordKey('tours', String(row.id)), row);
  const ids = tours.map((row) => String(row.id));
  const dates = await allRows(() => service.from('tour_dates').select('*').in('tour_id', ids).order('id'));
  for (const row of dates) rows.set(recordKey('tour_dates', String(row.id)), row);
  return rows;
}

/** A step of one device while work of earlier steps goes on: what advances is chosen from the step's own source. */
async function supervised(run: Run, network: ChaosNetwork, step: Step): Promise<string> {
  const choices = seededRandom((step.random.next() * 4294967296) >>> 0);
  const { carried, results } = await network.supervise(
    step.n,
    [{ device: run.devices[step.device].network, mayLinger: false, run: () => run.perform(step) }],
    (count) => choices.below(count),
    (name) => run.useNamed(name),
  );
  const [result] = results;
  if (result.status === 'rejected') throw result.reason;
  const done = result.status === 'fulfilled' ? String(result.value) : '';
  return `${done} | carried ${carried.join(', ') || 'nothing'}`;
}

/** Each fault once, early in the run (a short run meets them all); later they come as the scheduler draws them. */
const ONE_OFF_FAULTS = ['addedColumn', 'refusedName', 'clockSetBack', 'cascadeDelete', 'awayPastDeletionLog', 'bulkCut', 'refusedUpdate', 'copiedDatabase'] as const;

/** Deletes every database of the (fake) browser store that the process holds. */
async function forgetBrowserDatabases(): Promise<void> {
  for (const { name } of await indexedDB.databases()) {
    if (!name) continue;
    await new Promise<void>((resolve, reject) => {
      const request = indexedDB.deleteDatabase(name);
      request.onsuccess = () => resolve();
      request.onerror = () => reject(request.error ?? new Error(`${name} was not deleted`));
      request.onblocked = () => reject(new Error(`${name} is still open`));
    });
  }
}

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
  const scheduler = new ChaosScheduler(options.seed, DEVICES.length, clocks, options.stepLog ?? null);
  const run = new Run(scheduler, options, clocks, email, tag, service);
  run.network = network;
  // The browser's lock manager: its tabs share one (Node has none).
  const locksBefore = Object.getOwnPropertyDescriptor(globalThis.navigator, 'locks');
  installTabLockManager();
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
    // The browser's store starts empty, as the SQLite files do: a run after another in one process (a
    // replay) must not find the earlier run's records.
    await forgetBrowserDatabases();
    const start = scheduler.phase('start');
    // The first device keeps the right time, the second may run behind, the third runs fast until it is set back.
    const offsets = [0, -start.below(SLOW_CLOCK_MS + 1), FAST_CLOCK_MS];
    for (const [index, { kind, tabOf }] of DEVICES.entries()) {
      const database = tabOf === undefined ? `d${index + 1}` : `d${tabOf + 1}`;
      const device = new ChaosDevice(`d${index + 1}`, kind, fs.mkdtempSync(path.join(root, `d${index + 1}-`)), backend.url, backend.publicKey, network, database);
      // A tab reads its browser's clock.
      device.clockOffset = offsets[tabOf ?? index];
      run.use(device);
      const signIn = await device.client.auth.signInWithPassword({ email, password });
      if (signIn.error) throw new Error('Sign-in failed: ' + signIn.error.message);
      await device.start();
      run.devices.push(device);
      scheduler.record(`start ${device.name} ${kind}${tabOf === undefined ? '' : ' tab of ' + database} clock ${device.clockOffset} ms`);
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
      const due = run.bulkTours.findIndex((bulk) => bulk.at <= step.n);
      if (due >= 0) {
        const [{ device, tourId }] = run.bulkTours.splice(due, 1);
        scheduler.record(`#${step.n} ${await removeBulkTour(run, device, tourId)}`);
      }
      // While work of earlier steps goes on (an answer held), the step's own work is supervised too: what
      // advances, and when the held answers come, stays the seed's choice.
      const done = network.busy ? await supervised(run, network, step) : await run.perform(step);
      // A device waiting for a held answer settles once it has it. Another may wait on it (a tab of the same
      // browser shares its locks): while answers are held the settling is supervised too, so that an answer
      // that blocks it comes now rather than never.
      const settle = async () => {
        for (const device of run.devices) if (!network.holds(device.network)) await device.settle();
      };
      if (network.busy) await network.supervise(step.n, [{ device: run.devices[step.device].network, mayLinger: false, run: settle }], () => 0, (name) => run.useNamed(name));
      else await settle();
      const states: string[] = [];
      for (const device of run.devices) if (run.acted.has(device)) states.push(await run.checkUnsentWorkQueued(device));
      const lose = step.loseAnswerIn > 0 ? ` lose ${step.loseAnswerIn}` : '';
      scheduler.record(`#${step.n} ${run.devices[step.device].name} ${step.action} ${step.table}${lose}${done ? ' ' + done : ''} | ${states.join(' | ')}`);
      await run.traceStates();
      scheduler.advance(step);
    }
    // Every held answer comes before the end.
    if (network.busy) scheduler.record(`answers held: ${(await network.supervise(run.step, [], () => 0, (name) => run.useNamed(name), { releaseAll: true })).carried.join(', ')}`);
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
      log: options.keepLog ? scheduler.log : undefined,
    };
  } finally {
    if (run.faults.addedColumn && !options.keepAddedColumn) await dropAddedColumn(run).catch((error: unknown) => console.error('[chaos] the added column stays:', error));
    for (const [index, method] of methods.entries()) console[method] = original[index];
    if (locksBefore) Object.defineProperty(globalThis.navigator, 'locks', locksBefore);
    else installTabLockManager(null);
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
