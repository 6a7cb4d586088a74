// The outbound queue against its floor, on the running local backend: 2,000 queued edits across three tables
// (creates, updates, deletes) drained by the sync engine, against the same rows written by a plain client in
// one bulk upsert per table (and one bulk delete). Prints both times and their ratio. Everything it wrote (rows,
// artists, accounts) is removed at the end.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, expect, it, vi } from 'vitest';
import { createConfirmedAccount, localBackendServiceKey, readLocalBackend } from '../../testing/localBackend';
import { createSupabaseRemote } from '../../remoteSupabase';
import type { Row } from '../../remote';
import { entityTestbed } from '../../testing/entityTestbed';

const EDITS = 2000;
const TABLES = ['tours', 'tour_dates', 'expenses'] as const;

/** Requests sent to the backend, by method and path, with the time to their answers (the drain's are printed with the figures). */
const requests = new Map<string, { count: number; ms: number }>();
const countedFetch: typeof fetch = async (input, init) => {
  const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
  const key = (init?.method ?? 'GET') + ' ' + url.pathname;
  const start = performance.now();
  try {
    return await fetch(input, init);
  } finally {
    const seen = requests.get(key) ?? { count: 0, ms: 0 };
    requests.set(key, { count: seen.count + 1, ms: seen.ms + performance.now() - start });
  }
};

/** The accounts the bench made, each with its artist (the artist's tours and their rows go with them at the end). */
const made: { userId: string; artistId?: string }[] = [];

async function signedIn(): Promise<{ client: SupabaseClient; email: string }> {
  const backend = readLocalBackend();
  const email = `queue-bench-${crypto.randomUUID()}@tourvane.test`;
  await createConfirmedAccount(backend, email, 'Bench-pass-123');
  const client = createClient(backend.url, backend.publicKey, { global: { fetch: countedFetch }, auth: { persistSession: false, autoRefreshToken: false } });
  const { data, error } = await client.auth.signInWithPassword({ email, password: 'Bench-pass-123' });
  if (error) throw new Error(error.message);
  made.push({ userId: data.user.id });
  return { client, email };
}

afterAll(async () => {
  const backend = readLocalBackend();
  const service = createClient(backend.url, localBackendServiceKey(), { auth: { persistSession: false, autoRefreshToken: false } });
  for (const { userId, artistId } of made) {
    if (artistId) {
      const { data: tours } = await service.from('tours').select('id').eq('artist_id', artistId);
      const tourIds = (tours ?? []).map((tour) => String(tour.id));
      for (const table of ['expenses', 'tour_dates']) await must(service.from(table).delete().in('tour_id', tourIds));
      await must(service.from('tours').delete().eq('artist_id', artistId));
      await must(service.from('artists').delete().eq('id', artistId));
    }
    const { error } = await service.auth.admin.deleteUser(userId);
    if (error) throw new Error(`the bench's account ${userId} was not removed: ${error.message}`);
  }
});

async function must(answer: PromiseLike<{ error: { message: string } | null }>): Promise<void> {
  const { error } = await answer;
  if (error) throw new Error(error.message);
}

let client: SupabaseClient;
const setup = entityTestbed(() => createSupabaseRemote(client));

/** The edits of one round: per table, rows to create, rows to update (seeded first) and rows to delete (seeded). */
function plan(artistId: string, tourId: string, stamp: string) {
  const perTable = Math.floor(EDITS / TABLES.length / 3);
  const base = (table: string): Row =>
    table === 'tours' ? { artist_id: artistId, name: 'Bench' } : table === 'tour_dates' ? { tour_id: tourId, date: '2027-07-01' } : { tour_id: tourId, amount: '12.50' };
  return TABLES.map((table, index) => {
    const creates = perTable + (index < EDITS - perTable * 3 * TABLES.length ? 1 : 0);
    const row = (): Row => ({ id: crypto.randomUUID(), ...base(table), created_at: stamp, updated_at: stamp });
    return {
      table,
      creates: Array.from({ length: creates }, row),
      updates: Array.from({ length: perTable }, row),
      deletes: Array.from({ length: perTable }, row),
    };
  });
}

/**
 * A signed-in account with an artist and a tour for the rows of one round. Each round has its own: the
 * backend's row rules and guards cost more per row the more tours the caller reaches, so a round run by the
 * account of the other would work against twice the data.
 */
async function account(): Promise<{ client: SupabaseClient; artistId: string; tourId: string }> {
  const { client: signed, email } = await signedIn();
  const artistId = crypto.randomUUID();
  const tourId = crypto.randomUUID();
  made[made.length - 1].artistId = artistId;
  await must(signed.from('artists').insert({ id: artistId, name: `Bench ${artistId}`, owner_email: email }));
  await must(signed.from('tours').insert({ id: tourId, artist_id: artistId, name: 'Bench parent' }));
  return { client: signed, artistId, tourId };
}

it('drains 2,000 queued edits across three tables against one bulk write per table', async () => {
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  const stamp = '2026-12-01T10:00:00.000Z';
  const edited = '2026-12-01T11:00:00.000Z';

  // The floor: the plain client writes one round's rows, one bulk upsert (and one bulk delete) per table.
  const floorAccount = await account();
  ({ client } = floorAccount);
  const floorRound = plan(floorAccount.artistId, floorAccount.tourId, stamp);
  for (const { table, updates, deletes } of floorRound) await must(client.from(table).insert([...updates, ...deletes]));
  requests.clear();
  const floorStart = performance.now();
  for (const { table, creates, updates, deletes } of floorRound) {
    await must(client.from(table).upsert([...creates, ...updates.map((row) => ({ ...row, updated_at: edited }))]));
    await must(client.from(table).delete().in('id', deletes.map((row) => String(row.id))));
  }
  const floor = performance.now() - floorStart;
  const floorSent = [...requests].map(([request, { count, ms }]) => `${request} ×${count} (${(ms / 1000).toFixed(2)} s)`).join(', ');

  // The queue: the same edits queued on a device (its local copies in the store), then one drain.
  const drainAccount = await account();
  ({ client } = drainAccount);
  const bed = await setup('indexeddb');
  const round = plan(drainAccount.artistId, drainAccount.tourId, stamp);
  const adapter = await bed.offline.activeAdapter();
  for (const { table, updates, deletes } of round) {
    await must(client.from(table).insert([...updates, ...deletes]));
    await adapter.bulkPut(table, [...updates, ...deletes].map((row) => ({ ...row, _pendingSync: false, _lastSyncedUpdatedAt: stamp })));
  }
  bed.offlineMode();
  let edits = 0;
  for (const { table, creates, updates, deletes } of round) {
    for (const row of creates) {
      await adapter.put(table, { ...row, _pendingSync: true });
      await bed.queue.enqueueSyncOperation(table, 'create', String(row.id), row, { drain: false });
    }
    for (const row of updates) {
      const record = { ...row, updated_at: edited, _pendingSync: true, _lastSyncedUpdatedAt: stamp };
      await adapter.put(table, record);
      await bed.queue.enqueueSyncOperation(table, 'update', String(row.id), record, { drain: false });
    }
    for (const row of deletes) await bed.queue.enqueueSyncOperation(table, 'delete', String(row.id), null, { drain: false });
    edits += creates.length + updates.length + deletes.length;
  }
  bed.onlineMode();
  requests.clear();
  const drainStart = performance.now();
  await bed.engine.processQueue();
  const drain = performance.now() - drainStart;

  const sent = [...requests].map(([request, { count, ms }]) => `${request} ×${count} (${(ms / 1000).toFixed(2)} s)`).join(', ');
  expect(await bed.queue.getSyncQueueEntries()).toEqual([]);
  const ratio = drain / floor;
  console.log(
    `[bench] queue drain of ${edits} edits (3 tables): ${(drain / 1000).toFixed(2)} s; floor (one bulk upsert per table by a plain client): ` +
      `${(floor / 1000).toFixed(2)} s; ratio ${ratio.toFixed(2)}× (target ≤ 2×: ${ratio <= 2 ? 'ok' : 'MISSED'}); the drain's requests: ${sent}; the floor's: ${floorSent}`,
  );
});
