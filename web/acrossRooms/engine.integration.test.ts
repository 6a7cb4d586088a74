// The outbound queue against real servers: the running local backend (C++ server and PostgreSQL) through the
// real backend client and the browser store, plus two tiny local stubs for a failing and a hanging backend.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { backendFetch } from '../backend/backendFetch';
import { createConfirmedAccount, localBackendServiceKey, readLocalBackend, type LocalBackend } from '../store/testing/localBackend';
import type { SyncQueueEntry } from '../store/adapters/contract';
import { configureStoreBackend } from '../store/backendPorts';
import { activeAdapter, dbReady } from '../store/offlineDb';
import type { Row } from '../store/remote';
import { createSupabaseRemote } from '../store/remoteSupabase';
import { CONFLICTS, SYNC_QUEUE } from '../store/schema';
import { resolveConflict } from '../store/sync/conflicts';
import { runStartupCleanup } from '../store/sync/maintenance';
import { processQueue } from '../store/sync/processQueue';
import { enqueueSyncOperation } from '../store/sync/queue';
import { getSyncStatus } from '../store/sync/syncStatus';
import { instantOf } from '../store/sync/instants';
import '../store/sync/engine';

interface Requests {
  log: string[];
}

let backend: LocalBackend;
let email: string;
let user: SupabaseClient;
let service: SupabaseClient;
const requests: Requests = { log: [] };
const stubs: Server[] = [];


/** The front end's own fetch (time-outs and all), noting each request's method and path. */
const countingFetch: typeof fetch = (input, init) => {
  const address = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
  requests.log.push(`${init?.method ?? 'GET'} ${new URL(address).pathname}`);
  return backendFetch(input, init);
};

function client(url: string, key: string): SupabaseClient {
  return createClient(url, key, { global: { fetch: countingFetch }, db: { retry: false }, auth: { persistSession: false, autoRefreshToken: false } });
}

/** Points the engine at a backend client; `session` decides whether a drain may run. */
function useBackend(target: SupabaseClient, session: () => Promise<unknown>) {
  configureStoreBackend({ remote: createSupabaseRemote(target), canReachNetwork: () => true, isOnline: () => true, ensureValidSession: session });
}
const userSession = async () => (await user.auth.getSession()).data.session;
const anySession = async () => ({ role: 'service' });

/** A local HTTP stub: `answer` decides each response (or never answers). */
async function stub(answer: ((res: import('node:http').ServerResponse) => void) | null): Promise<string> {
  const server = createServer((req, res) => {
    req.resume();
    if (answer) answer(res);
  });
  stubs.push(server);
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
}

// Record ids are UUIDs (the backend refuses anything else); the prefix only says what the id is for.
const newId = (_prefix: string) => crypto.randomUUID();
// Artist names are unique on the backend: each run (and each synced fixture) names its own.
const RUN = crypto.randomUUID().slice(0, 8);
const named = (name: string) => `${name} ${RUN}`;
const minutesAgo = (minutes: number) => new Date(Date.now() - minutes * 60000).toISOString();

async function store() {
  return activeAdapter();
}
async function entries(): Promise<SyncQueueEntry[]> {
  return (await store()).getAllSyncQueueItems();
}
async function serverRow(table: string, id: string): Promise<Row | null> {
  const { data, error } = await service.from(table).select('*').eq('id', id).maybeSingle();
  if (error) throw new Error(error.message);
  return data as Row | null;
}

/** A record the way the entity interface keeps a synced local copy. */
async function syncedArtist(fields: Row = {}): Promise<Row> {
  const at = minutesAgo(10);
  const row = { id: newId('artist'), name: named(`The Band ${crypto.randomUUID()}`), owner_email: email, created_at: at, updated_at: at, ...fields };
  const { error } = await user.from('artists').insert(row);
  if (error) throw new Error(error.message);
  const local = { ...row, _pendingSync: false, _lastSyncedUpdatedAt: row.updated_at };
  await (await store()).put('artists', local);
  return local;
}

/** Queues an offline edit as the entity interface does: the whole record, based on the last server version. */
async function editOffline(table: string, local: Row, changes: Row, operation: 'create' | 'update' = 'update'): Promise<Row> {
  const edited: Row = { ...local, ...changes, updated_at: new Date().toISOString(), _pendingSync: true };
  await (await store()).put(table, edited);
  configureStoreBackend({ isOnline: () => false });
  await enqueueSyncOperation(table, operation, String(edited.id), edited);
  configureStoreBackend({ isOnline: () => true });
  return edited;
}

// Set up once, awaited by every test: a missing or silent backend fails each test instead of skipping it.
let setup: Promise<void> | null = null;
function ready(): Promise<void> {
  setup ??= connect();
  return setup;
}

async function connect(): Promise<void> {
  for (const method of ['log', 'info', 'warn'] as const) vi.spyOn(console, method).mockImplementation(() => {});
  backend = readLocalBackend();
  const health = await fetch(`${backend.url}/auth/v1/health`, { signal: AbortSignal.timeout(5000) });
  if (!health.ok) throw new Error(`The local backend answered its health check with ${health.status}`);
  await dbReady;
  email = `sync-${Date.now()}-${Math.floor(Math.random() * 1e6)}@tourvane.test`;
  const password = 'Integration-pass-123';
  await createConfirmedAccount(backend, email, password);
  user = client(backend.url, backend.publicKey);
  const { error } = await user.auth.signInWithPassword({ email, password });
  if (error) throw new Error(`Sign-in failed: ${error.message}`);
  const key = localBackendServiceKey();
  service = client(backend.url, key);
}

beforeEach(async () => {
  await ready();
  const adapter = await store();
  await adapter.clear(SYNC_QUEUE);
  await adapter.clear(CONFLICTS);
  requests.log = [];
  useBackend(user, userSession);
}, 30000);

afterAll(async () => {
  for (const server of stubs) server.closeAllConnections();
  await Promise.all(stubs.map((server) => new Promise((resolve) => server.close(resolve))));
  vi.restoreAllMocks();
});

describe('outbound queue against the local backend', () => {
  it('replays three offline edits of one record as one update of the latest version', async () => {
    let artist = await syncedArtist();
    for (const name of ['The Band I', 'The Band II', 'The Band III']) artist = await editOffline('artists', artist, { name: named(name) });
    expect(await entries()).toHaveLength(3);

    await runStartupCleanup();
    expect(await entries()).toHaveLength(1);
    await processQueue();

    expect(requests.log.filter((line) => line === 'PATCH /rest/v1/artists')).toHaveLength(1);
    expect(await serverRow('artists', String(artist.id))).toMatchObject({ name: named('The Band III') });
    expect(await entries()).toEqual([]);
    expect(await (await store()).get('artists', artist.id)).toMatchObject({ _pendingSync: false });
  });

  it('records a conflicting server change and settles it either way', async () => {
    const [first, second] = [await syncedArtist(), await syncedArtist()];
    const mine = await editOffline('artists', first, { name: named('Mine') });
    await editOffline('artists', second, { name: named('Mine too') });
    for (const artist of [first, second]) {
      const { error } = await service.from('artists').update({ name: named(`Theirs ${String(artist.id)}`), updated_at: new Date(Date.now() + 1000).toISOString() }).eq('id', artist.id);
      expect(error).toBeNull();
    }

    await processQueue();
    expect(getSyncStatus()).toMatchObject({ conflicts: 2, pending: 0 });
    expect(await entries()).toMatchObject([{ status: 'conflicted' }, { status: 'conflicted' }]);
    const conflicts = await (await store()).toArray(CONFLICTS);
    const byRecord = new Map(conflicts.map((conflict) => [conflict.recordId, Number(conflict.id)]));

    await resolveConflict(byRecord.get(first.id as string) as number, 'local');
    const kept = await serverRow('artists', String(first.id));
    expect(kept).toMatchObject({ name: named('Mine') });
    expect(instantOf(kept?.updated_at)).toBeGreaterThan(instantOf(mine.updated_at) as number);

    await resolveConflict(byRecord.get(second.id as string) as number, 'server');
    expect(await serverRow('artists', String(second.id))).toMatchObject({ name: named(`Theirs ${String(second.id)}`) });
    expect(await (await store()).get('artists', second.id)).toMatchObject({ name: named(`Theirs ${String(second.id)}`), _pendingSync: false });

    expect(await entries()).toEqual([]);
    expect(getSyncStatus()).toMatchObject({ conflicts: 0, pending: 0 });
  });

  it('swallows a spurious conflict: a later server version with the same content', async () => {
    const artist = await syncedArtist({ logo_url: null });
    await editOffline('artists', artist, { logo_url: '' });
    const bumped = new Date(Date.now() + 5000).toISOString();
    const { error } = await service.from('artists').update({ updated_at: bumped }).eq('id', artist.id);
    expect(error).toBeNull();

    await processQueue();

    expect(await entries()).toEqual([]);
    expect(await (await store()).toArray(CONFLICTS)).toEqual([]);
    expect(window.__lastSyncDrain).toMatchObject({ conflictsSpurious: 1, conflictsReal: 0 });
    const local = await (await store()).get('artists', artist.id);
    expect(local?._pendingSync).toBe(false);
    expect(instantOf(local?._lastSyncedUpdatedAt)).toBe(instantOf(bumped));
  });

  it('strips a column the backend does not know and retries the write, keeping the field here and naming it', async () => {
    const id = newId('artist');
    await editOffline('artists', { id, name: named('Stripped'), owner_email: email, legacy_colour: 'teal' }, {}, 'create');
    await processQueue();
    expect(await serverRow('artists', id)).toMatchObject({ name: named('Stripped') });
    expect(requests.log.filter((line) => line === 'POST /rest/v1/artists')).toHaveLength(2);
    const message = 'The server has no column "legacy_colour" in artists; kept on this device only, not synced';
    expect(await entries()).toEqual([expect.objectContaining({ status: 'failed', lastError: message, data: expect.objectContaining({ legacy_colour: 'teal' }) })]);
    expect(getSyncStatus()).toMatchObject({ failed: 1, lastError: message });
  });

  it('replays a parent and a child created offline in order', async () => {
    const artistId = newId('artist');
    const tourId = newId('tour');
    await editOffline('artists', { id: artistId, name: named('New act'), owner_email: email }, {}, 'create');
    await editOffline('tours', { id: tourId, name: 'First run', artist_id: artistId, created_by: email }, {}, 'create');

    await processQueue();

    expect(await serverRow('tours', tourId)).toMatchObject({ artist_id: artistId });
    expect(requests.log.filter((line) => line.startsWith('POST')).map((line) => line.split('/').pop())).toEqual(['artists', 'tours']);
    expect(await entries()).toEqual([]);
  });

  it('keeps a create refused for a missing parent with the reason, counting and reporting it, and sends a child behind its queued parent', async () => {
    useBackend(service, anySession);
    const orphan = newId('tour');
    await editOffline('tours', { id: orphan, name: 'Orphan', artist_id: newId('artist-gone') }, {}, 'create');
    // The child's entry comes first: its parent's create was queued after it.
    const artistId = newId('artist');
    const child = newId('tour');
    await editOffline('tours', { id: child, name: 'Child', artist_id: artistId }, {}, 'create');
    await editOffline('artists', { id: artistId, name: named('Parent'), owner_email: email }, {}, 'create');

    await processQueue();

    expect(window.__lastSyncDrain).toMatchObject({ total: 3, synced: 2, permanentFailures: 1 });
    expect(getSyncStatus().lastError).toContain('violates foreign key constraint');
    expect(await (await store()).get('tours', orphan)).toMatchObject({ name: 'Orphan', _pendingSync: true, _syncRefusal: expect.stringContaining('violates foreign key constraint') });
    expect(await serverRow('tours', orphan)).toBeNull();
    expect(await serverRow('tours', child)).toMatchObject({ artist_id: artistId });
    expect(await (await store()).get('tours', child)).toMatchObject({ _pendingSync: false });
    expect(await entries()).toMatchObject([{ recordId: orphan, status: 'failed', lastError: expect.stringContaining('violates foreign key constraint') }]);
  });

  it('marks an entry failed after five ordinary failures (a backend answering 500)', async () => {
    const failing = await stub((res) => {
      res.writeHead(500, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ code: 'XX000', message: 'stub says no', details: null, hint: null }));
    });
    useBackend(client(failing, backend.publicKey), anySession);
    await editOffline('artists', { id: newId('artist'), name: named('Never') }, {}, 'create');

    for (let drain = 1; drain <= 5; drain += 1) {
      await processQueue();
      expect(await entries()).toMatchObject([{ retryCount: drain, lastError: 'stub says no', status: drain < 5 ? 'pending' : 'failed' }]);
    }
    expect(getSyncStatus()).toMatchObject({ failed: 1, pending: 0, lastError: 'stub says no' });
    await processQueue();
    expect(requests.log.filter((line) => line.startsWith('POST'))).toHaveLength(5);
  });

  it('leaves an entry pending with its count unchanged when the backend hangs until the time-out', async () => {
    const hanging = await stub(null);
    useBackend(client(hanging, backend.publicKey), anySession);
    const artist = { id: newId('artist'), name: named('Patient') };
    await editOffline('artists', artist, {}, 'create');
    const [before] = await entries();
    await (await store()).updateSyncQueueItem(before.localId as number, { retryCount: 2 });

    await processQueue();

    expect(await entries()).toMatchObject([{ status: 'pending', retryCount: 2, lastError: null }]);
    expect(window.__lastSyncDrain).toMatchObject({ networkAborts: 1, retries: 0 });
  }, 20000);
});
