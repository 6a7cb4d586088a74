// Inbound synchronisation against the running local backend (real server and PostgreSQL) through the shared
// client object: user A signs in, someone else changes A's data on the server, and A's full synchronisation
// and pulls bring the change into A's local store (the browser store).
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, it, vi } from 'vitest';
import { deleteElsewhere } from '../store/testing/deletionLog';
import {
  localBackendServiceKey,
  newTestAccount,
  setUpOnceForEveryTest,
  startOnLocalBackendWithNewAccount,
} from '../store/testing/localBackend';

type AppClientModule = typeof import('../app/wiring/appClient');
type OfflineDbModule = typeof import('../store/offlineDb');
type PullModule = typeof import('../store/sync/pull');

let app: AppClientModule;
let offline: OfflineDbModule;
let pull: PullModule;
let other: SupabaseClient;
let userId: string;
const { email, password } = newTestAccount('full_sync');

setUpOnceForEveryTest(async () => {
  const backend = await startOnLocalBackendWithNewAccount({ email, password });
  app = await import('../app/wiring/appClient');
  offline = await import('../store/offlineDb');
  pull = await import('../store/sync/pull');
  await offline.dbReady;
  // Another client of the same backend, past row-level security: "someone else" changing A's rows.
  other = createClient(backend.url, localBackendServiceKey(), { auth: { persistSession: false, autoRefreshToken: false } });

  const answer = await app.appClient.auth.signIn(email, password);
  if (answer.error || !answer.data.user) throw new Error(`Sign-in failed: ${answer.error?.message}`);
  userId = answer.data.user.id;
  // Sign-in starts the first full synchronisation without waiting for it.
  await app.waitForSync(20000);
});

const later = () => new Date(Date.now() + 1000).toISOString();
const localRow = (table: string, id: string) => offline.offlineDb.table(table).get(id);

async function changeOnServer(table: string, id: string, changes: Record<string, unknown>): Promise<void> {
  const { error } = await other.from(table).update({ ...changes, updated_at: later() }).eq('id', id);
  if (error) throw new Error(error.message);
}

async function createTours(count: number) {
  const { Artist, Tour } = app.appClient.entities;
  const artist = await Artist.create({ name: `Band ${crypto.randomUUID()}`, owner_email: email });
  const tours = [];
  for (let i = 0; i < count; i += 1) tours.push(await Tour.create({ name: `Tour ${i}`, artist_name: artist.name, artist_id: artist.id }));
  return { artist, tours };
}

describe('inbound synchronisation against the local backend', () => {
  it('brings a tour changed by another client into the local store with a full synchronisation', async () => {
    // Sign-in marks the first synchronisation complete once it has succeeded.
    await vi.waitFor(async () => expect(await pull.hasCompletedInitialSync()).toBe(true), { timeout: 5000 });
    const { tours: [tour] } = await createTours(1);
    const showDate = await app.appClient.entities.TourvaneTourDate.create({ tour_id: tour.id, date: '2026-07-01' });
    await changeOnServer('tours', tour.id, { name: 'Renamed elsewhere' });
    const item = { id: crypto.randomUUID(), tour_id: tour.id, venue_id: showDate.id, created_at: later(), updated_at: later() };
    expect((await other.from('tourvane_schedule_items').insert(item)).error).toBeNull();

    const events: unknown[] = [];
    const listener = (event: Event) => events.push((event as CustomEvent).detail);
    window.addEventListener('syncComplete', listener);
    try {
      expect(await app.appClient.forceFullSync()).toBe(true);
    } finally {
      window.removeEventListener('syncComplete', listener);
    }

    expect(events).toEqual([{ success: true, userId }]);
    expect(await localRow('tours', tour.id)).toMatchObject({ name: 'Renamed elsewhere', _pendingSync: false });
    expect(await localRow('tourvane_schedule_items', item.id)).toMatchObject({ venue_id: showDate.id, _lastSyncedUpdatedAt: expect.any(String) });
    expect(window.localStorage.getItem('last_full_sync_' + userId)).toMatch(/^\d+$/);
    expect(JSON.parse(window.localStorage.getItem('last_sync_verification') ?? '{}')).toMatchObject({ artists: expect.any(Number) });
  });

  it('pulls only newer rows, then removes a tour deleted on the server but keeps an unsent local one', async () => {
    const { tours } = await createTours(3);
    await pull.pullSync('tours');
    const mine = { id: crypto.randomUUID(), name: 'Not sent yet', updated_at: later(), _pendingSync: true };
    await offline.offlineDb.table('tours').put(mine);

    await changeOnServer('tours', tours[1].id, { name: 'Changed since the last pull' });
    await deleteElsewhere(app.supabase, { tours: [tours[0].id] }, () => other.from('tours').delete().eq('id', tours[0].id));
    await pull.pullSync('tours');

    expect(await localRow('tours', tours[0].id)).toBeNull();
    expect(await localRow('tours', tours[1].id)).toMatchObject({ name: 'Changed since the last pull' });
    expect(await localRow('tours', tours[2].id)).not.toBeNull();
    expect(await localRow('tours', mine.id)).toMatchObject({ name: 'Not sent yet' });
  });
});
