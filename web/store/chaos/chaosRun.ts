// The chaos run: two or three devices of one user (SQLite files and the browser store) make seeded random
// creates, edits and deletes on a few tables against the real local backend, while the run cuts and restores
// their networks, loses answers, restarts devices (also between a local write and its queue entry) and restarts
// the backend server once. At the end every
// device syncs, and the run checks that no saved value is lost, no deleted record came back, every local copy
// equals the server's rows, and no queue entry is stuck.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createClient } from '@supabase/supabase-js';
import { createConfirmedAccount, localBackendServiceKey, readLocalBackend } from '../../backend/testing/localBackend';
import { ChaosDevice, type DeviceKind } from './chaosDevice';
import { ChaosLedger, recordKey } from './chaosLedger';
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
  problems: string[];
}

/** The edited field of each table the run works on. */
const FIELD: Record<string, string> = { tours: 'name', tour_dates: 'date' };
const TABLES = Object.keys(FIELD);
const DEVICE_KINDS: DeviceKind[] = ['sqlite', 'indexeddb', 'sqlite'];
const FINAL_ROUNDS = 8;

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

  constructor(
    readonly random: Random,
    readonly options: ChaosOptions,
  ) {}

  private value(device: ChaosDevice, table: string): string {
    return table === 'tour_dates' ? `2027-${device.name}-${this.step}` : `${device.name} edit ${this.step}`;
  }

  private async liveRows(device: ChaosDevice, table: string): Promise<Row[]> {
    return (await device.localRows(table)).filter((row) => !this.ledger.isDeleted(table, String(row.id)));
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

  async operate(device: ChaosDevice): Promise<void> {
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
    for (let round = 0; round < FINAL_ROUNDS; round += 1) {
      this.step += 1;
      for (const device of this.devices) await this.sync(device, () => 'server');
      const waiting = await Promise.all(this.devices.map((device) => device.queueEntries()));
      if (waiting.every((entries) => entries.length === 0)) break;
    }
    this.step += 1;
    for (const device of this.devices) await device.pull(TABLES);
  }

  async check(server: Map<string, Row>): Promise<number> {
    for (const device of this.devices) {
      const stuck = await device.queueEntries();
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
        for (const key of local.keys()) if (!server.has(key)) this.problems.push(`${device.name}: keeps ${key}, which the server does not have`);
      }
    }
    for (const key of this.ledger.deleted) if (server.has(key)) this.problems.push(`${key} came back after its delete`);
    const lost = this.ledger.lost(server);
    for (const saved of lost) this.problems.push(`lost: ${saved.device} saved ${saved.table}/${saved.id}.${saved.field} = ${String(saved.value)} at step ${saved.step}`);
    return lost.length;
  }
}

async function serverRows(url: string, artistId: string): Promise<Map<string, Row>> {
  const key = localBackendServiceKey();
  const service = createClient(url, key, { auth: { persistSession: false, autoRefreshToken: false } });
  const rows = new Map<string, Row>();
  const tours = await service.from('tours').select('*').eq('artist_id', artistId);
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
  const run = new Run(random, options);
  const backend = readLocalBackend();
  const email = `chaos-${options.seed}-${Date.now()}@tourvane.test`;
  const password = 'Chaos-pass-123';
  await createConfirmedAccount(backend, email, password);
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tourvane-chaos-'));
  try {
    for (const [index, kind] of DEVICE_KINDS.entries()) {
      const device = new ChaosDevice(`d${index + 1}`, kind, fs.mkdtempSync(path.join(root, `d${index + 1}-`)), backend.url, backend.publicKey);
      const signIn = await device.client.auth.signInWithPassword({ email, password });
      if (signIn.error) throw new Error('Sign-in failed: ' + signIn.error.message);
      await device.start();
      run.devices.push(device);
    }
    const [first] = run.devices;
    const artist = await first.api.Artist.create({ name: `Chaos band ${options.seed} ${Date.now()}`, owner_email: email });
    run.artist = { id: String(artist.id), name: String(artist.name) };
    for (let n = 0; n < 3; n += 1) {
      run.step += 1;
      await run.create(first, 'tours');
      for (let d = 0; d < 4; d += 1) await run.create(first, 'tour_dates');
    }
    for (const device of run.devices) await device.pull(TABLES);

    const deadline = Date.now() + (options.minutes ?? Infinity) * 60000;
    const limit = options.operations ?? Infinity;
    const restartAt = Number.isFinite(limit) ? Math.floor(limit / 2) : 50 + random.below(100);
    let operations = 0;
    while (operations < limit && Date.now() < deadline) {
      run.step += 1;
      operations += 1;
      if (operations === restartAt) options.restartBackend();
      await run.operate(random.pick(run.devices));
    }
    await run.finish();
    const lost = await run.check(await serverRows(backend.url, run.artist.id));
    for (const device of run.devices) await device.stop();
    return { seed: options.seed, operations, conflicts: run.conflicts, lost, problems: run.problems };
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

export function reportLine(report: ChaosReport): string {
  return `[chaos] operations ${report.operations}, conflicts surfaced ${report.conflicts}, writes lost ${report.lost}, seed ${report.seed}`;
}
