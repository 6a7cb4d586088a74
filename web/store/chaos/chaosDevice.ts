// One device of the chaos run: the real store modules (entity interface, queue, drain, pulls, the full
// synchronisation) over its own local database — a real SQLite file as on the desktop, or the browser store —
// and its own backend client on the run's network, whose line the run cuts. Restarting a device loads the
// store modules afresh and reopens the same database. Two tabs of one browser are two devices over one
// browser database (`database` names the device whose database it is), each with its own store modules.
import fs from 'node:fs';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { vi } from 'vitest';
import { createSupabaseRemote } from '../remoteSupabase';
import { SqliteCliService } from '../testing/sqliteCliService';
import type { ChaosNetwork, DeviceNetwork } from './chaosNetwork';

export type DeviceKind = 'sqlite' | 'indexeddb';

/** Local writes of queued records made so far by all devices, in the order they were stored. */
let localWrites = 0;

type Row = Record<string, unknown>;

async function loadStore(kind: DeviceKind, directory: string, client: SupabaseClient, network: DeviceNetwork, told: string[]) {
  vi.resetModules();
  const service = new SqliteCliService(directory);
  (await import('../platform')).configureStorePlatform({ isDesktop: () => kind === 'sqlite', sqlService: service });
  (await import('../migrationState')).markMigrationComplete();
  const offline = await import('../offlineDb');
  await offline.dbReady;
  if (kind === 'sqlite' && !(await offline.initializeSQLiteIfNeeded())) throw new Error('The SQLite store did not open');
  (await import('../backendPorts')).configureStoreBackend({
    remote: createSupabaseRemote(client),
    canReachNetwork: () => !network.cut,
    isOnline: () => !network.cut,
    ensureValidSession: async () => (await client.auth.getSession()).data.session,
  });
  const entities = await import('../entities');
  const engine = await import('../sync/engine');
  // Started by the engine when the backend no longer keeps deletions back to the device's last visit.
  (await import('../sync/fullSync')).registerFullSync((await import('../sync/userDataSync')).syncAllUserData);
  engine.configureSyncEngine({ notifyUser: (message) => told.push(message) });
  const pull = await import('../sync/pull');
  const refusals = await import('../sync/refusals');
  // What the program runs at every start before its first drain.
  await (await import('../sync/maintenance')).runStartupCleanup();
  return { service, offline, entities, engine, pull, refusals };
}

export class ChaosDevice {
  readonly network: DeviceNetwork;
  /** How far this device's wall clock is from the run's virtual time (ms); the run may set it back or skew it. */
  clockOffset = 0;
  /** What the store told the user, in order. */
  readonly told: string[] = [];
  readonly client: SupabaseClient;
  private store: Awaited<ReturnType<typeof loadStore>> | null = null;

  /** The step from which the device's database knows its own edits (it may start over from another's copy). */
  ownSince = 0;
  /** Another tab of a browser: it reads the very database of the device it is a tab of. */
  readonly isTab: boolean;
  /** The local database's order of the records' writes: `table/id` → the run's count at its latest write. */
  readonly writeOrder = new Map<string, number>();

  constructor(
    readonly name: string,
    readonly kind: DeviceKind,
    private readonly directory: string,
    url: string,
    publicKey: string,
    private readonly line: ChaosNetwork,
    /** The device whose local database this one uses (itself, unless it is another tab of that browser). */
    readonly database: string = name,
  ) {
    this.isTab = database !== name;
    this.network = { cut: false, loseAnswerIn: 0, cutAfter: 0, name };
    this.client = createClient(url, publicKey, {
      global: { fetch: line.fetchFor(this.network) },
      db: { retry: false } as never,
      auth: { persistSession: false, autoRefreshToken: false },
    });
  }

  async start(): Promise<void> {
    this.store = await loadStore(this.kind, this.directory, this.client, this.network, this.told);
    // Which of two edits of a record made at once in two tabs was stored last, the run learns here.
    const adapter = await this.store.offline.activeAdapter();
    const write = adapter.writeQueued.bind(adapter);
    adapter.writeQueued = (writes) =>
      this.inTurn(`write ${writes.map(({ entry }) => entry.tableName + ' ' + entry.operation).join(',')}`, async () => {
        const localIds = await write(writes);
        localWrites += 1;
        for (const { entry } of writes) this.writeOrder.set(entry.tableName + '/' + entry.recordId, localWrites);
        return localIds;
      });
    const transaction = adapter.transaction.bind(adapter);
    adapter.transaction = (tables, mode, work) => this.inTurn(`transaction ${mode} ${tables.join(',')}`, () => transaction(tables, mode, work));
  }

  /** Local transactions under way on this device (one nested in another goes on without a new turn). */
  private transactionsUnderWay = 0;

  /** A local transaction of the device, started when the run's scheduler lets it (while devices work at once). */
  private async inTurn<T>(what: string, work: () => Promise<T>): Promise<T> {
    if (this.transactionsUnderWay === 0) await this.line.localTurn(this.network, what);
    this.transactionsUnderWay += 1;
    try {
      return await work();
    } finally {
      this.transactionsUnderWay -= 1;
    }
  }

  /** The count of local writes at this record's latest write here (0: none). */
  lastWriteOf(table: string, id: string): number {
    return this.writeOrder.get(table + '/' + id) ?? 0;
  }

  /** Quits and starts again: unsent work must survive in the local database. */
  async restart(): Promise<void> {
    await this.stop();
    await this.start();
  }

  async stop(): Promise<void> {
    const store = this.loaded();
    this.store = null;
    await store.entities.settleBackgroundWork().catch(() => undefined);
    if (this.kind === 'indexeddb') store.offline.dexieDb.close();
    await store.service.close();
  }

  private loaded() {
    if (!this.store) throw new Error(`${this.name} is not running`);
    return this.store;
  }

  get api() {
    return this.loaded().entities.entities;
  }

  get engine() {
    return this.loaded().engine;
  }

  get refusals() {
    return this.loaded().refusals;
  }

  /**
   * The device starts from a copy of `source`'s database (a profile copied to a new computer, a backup put
   * back): both stop, the files are copied whole, both start again.
   */
  async startFromCopyOf(source: ChaosDevice): Promise<void> {
    await this.stop();
    await source.stop();
    fs.rmSync(this.directory, { recursive: true, force: true });
    fs.cpSync(source.directory, this.directory, { recursive: true });
    await source.start();
    await this.start();
  }

  /** The program stops during its next local write: nothing of it may be stored, not even in part. */
  async stopDuringNextWrite(): Promise<void> {
    const adapter = await this.loaded().offline.activeAdapter();
    vi.spyOn(adapter, 'writeQueued').mockRejectedValue(new Error(`${this.name} stopped`));
  }

  settle(): Promise<void> {
    return this.loaded().entities.settleBackgroundWork();
  }

  async pull(tables: readonly string[]): Promise<void> {
    for (const table of tables) await this.loaded().pull.pullSync(table);
    await this.settle();
  }

  /** The live rows of a table in the local database. */
  async localRows(table: string): Promise<Row[]> {
    const adapter = await this.loaded().offline.activeAdapter();
    return (await adapter.toArray(table)).filter((row) => row._deleted !== true);
  }

  /** One local record, deleted or not (null when the device has none). */
  async localRecord(table: string, id: string): Promise<Row | null> {
    const adapter = await this.loaded().offline.activeAdapter();
    return ((await adapter.get(table, id)) as Row | undefined) ?? null;
  }

  async queueEntries() {
    return (await this.loaded().offline.activeAdapter()).getAllSyncQueueItems();
  }

  async conflictCount(): Promise<number> {
    return (await this.engine.getConflictRecords()).length;
  }
}

/** Local writes of queued records made so far by all devices. */
export function localWriteCount(): number {
  return localWrites;
}
