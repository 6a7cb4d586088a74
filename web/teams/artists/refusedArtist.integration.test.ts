// An artist made offline under a name another user took meanwhile, against the running local backend (real server
// and PostgreSQL, the real backend client) over both local stores: the device says which record was refused, why
// in the user's words and what waits for it; renamed on the device (the artist page's rename) it is sent with
// every record naming it; discarded, it goes with what waits for it.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, it } from 'vitest';
import { createConfirmedAccount, readLocalBackend, setUpOnceForEveryTest } from '../../store/testing/localBackend';
import { createSupabaseRemote } from '../../store/remoteSupabase';
import type { Row } from '../../store/remote';
import { entityTestbed, STORE_KINDS } from '../../store/testing/entityTestbed';
import { createArtist, updateArtist } from './artistEdits';
import type { ArtistStore } from './artistStore';

interface Device {
  id: string;
  email: string;
  client: SupabaseClient;
}

let me: Device;
let other: Device;

async function signedIn(tag: string): Promise<Device> {
  const backend = readLocalBackend();
  const email = `${tag}-${crypto.randomUUID()}@tourvane.test`;
  const password = 'Integration-pass-123';
  await createConfirmedAccount(backend, email, password);
  const client = createClient(backend.url, backend.publicKey, { auth: { persistSession: false, autoRefreshToken: false } });
  const { data, error } = await client.auth.signInWithPassword({ email, password });
  if (error || !data.user) throw new Error(`Sign-in failed: ${error?.message}`);
  return { id: data.user.id, email, client };
}

setUpOnceForEveryTest(async () => {
  [me, other] = [await signedIn('refused-artist-me'), await signedIn('refused-artist-other')];
}, 60000);

const setup = entityTestbed(() => createSupabaseRemote(me.client));
type Bed = Awaited<ReturnType<typeof setup>>;

async function serverRow(table: string, id: unknown): Promise<Row | null> {
  const { data, error } = await me.client.from(table).select('*').eq('id', String(id)).maybeSingle();
  if (error) throw new Error(error.message);
  return data as Row | null;
}

/**
 * Offline: an artist (with the owner's membership, as the artist page makes it), a tour of it, a show date and a
 * crew member named by the artist's name; meanwhile another user takes the name; back online the queue is sent.
 */
async function refusedArtist(bed: Bed) {
  const name = `Wanted ${crypto.randomUUID().slice(0, 8)}`;
  bed.offlineMode();
  const records = bed.api.entities as unknown as ArtistStore['records'];
  const artist = await createArtist({ records }, name, { id: me.id, email: me.email });
  const tour = await bed.api.entities.Tour.create({ name: 'First tour', artist_id: artist.id, artist_name: name });
  const date = await bed.api.entities.TourvaneTourDate.create({ tour_id: tour.id, date: '2027-07-01' });
  const crew = await bed.api.entities.CrewMember.create({ artist_name: name, crew_name: 'Sam Stage' });
  const { error } = await other.client.from('artists').insert({ id: crypto.randomUUID(), name, owner_email: other.email });
  expect(error).toBeNull();
  bed.onlineMode();
  await bed.engine.processQueue();
  return { name, artist, tour, date, crew, records };
}

async function refusals() {
  return (await import('../../store/sync/refusals')).getRefusedRecords();
}

describe.each(STORE_KINDS)('an artist whose name was taken while offline, over %s', (kind) => {
  it('is told apart: the artist, the reason in words, what waits for it and the way out', async () => {
    const bed = await setup(kind);
    const { name, artist, tour, date } = await refusedArtist(bed);

    const [refused, ...others] = await refusals();

    expect(refused).toMatchObject({
      table: 'artists',
      id: artist.id,
      operation: 'create',
      title: `Artist "${name}"`,
      reason: `An artist named "${name}" already exists`,
      fix: 'Rename the artist to send it, or discard it.',
      message: expect.stringMatching(/duplicate key|unique/),
    });
    expect(refused.waiting).toEqual(
      expect.arrayContaining([
        { table: 'artist_members', id: expect.any(String), label: 'an artist membership' },
        { table: 'tours', id: tour.id, label: 'tour "First tour"' },
        { table: 'tour_dates', id: date.id, label: 'show date Jul 1, 2027' },
      ]),
    );
    // The crew member names the artist by its name alone: the backend refuses it on its own (the name is another's).
    expect(others.map((record) => [record.title, record.reason])).toEqual([['Crew member "Sam Stage"', 'You are not allowed to save this crew member here']]);
  });

  it("renamed with the artist page's rename, it is sent with every record naming it", async () => {
    const bed = await setup(kind);
    const { artist, tour, date, crew, records } = await refusedArtist(bed);
    const awaitsFirstSend = (await import('../../store/sync/refusals')).awaitsFirstSend;
    const backendRename = async () => {
      throw new Error('not_authorised');
    };
    const renamed = `Wanted too ${crypto.randomUUID().slice(0, 8)}`;

    await updateArtist({ records, renameArtist: backendRename, awaitsFirstSend }, artist, { name: renamed });
    // What waited for the artist went with it.
    expect(await bed.queue.getSyncQueueEntries()).toEqual([]);

    expect(await serverRow('artists', artist.id)).toMatchObject({ name: renamed, owner_email: me.email });
    expect(await serverRow('tours', tour.id)).toMatchObject({ artist_id: artist.id, artist_name: renamed });
    expect(await serverRow('tour_dates', date.id)).toMatchObject({ tour_id: tour.id });
    expect(await serverRow('crew_members', crew.id)).toMatchObject({ artist_name: renamed, artist_id: artist.id });
    const { data: memberships } = await me.client.from('artist_members').select('artist_id, user_id, role').eq('artist_id', artist.id);
    expect(memberships).toEqual([{ artist_id: artist.id, user_id: me.id, role: 'admin' }]);
    expect(await refusals()).toEqual([]);
  });

  it('discarded, it goes from the device with what waits for it, and nothing else is touched', async () => {
    const bed = await setup(kind);
    const { artist, tour, date } = await refusedArtist(bed);
    const { discardRefusedRecord } = await import('../../store/sync/refusals');

    expect(await discardRefusedRecord('artists', artist.id)).toBe(4);

    for (const [table, id] of [['artists', artist.id], ['tours', tour.id], ['tour_dates', date.id]] as const) {
      expect(await bed.local(table).get(id)).toBeNull();
    }
    // The crew member's own refusal stays for the user to settle.
    expect((await bed.queue.getSyncQueueEntries()).map((entry) => entry.tableName)).toEqual(['crew_members']);
  });
});
