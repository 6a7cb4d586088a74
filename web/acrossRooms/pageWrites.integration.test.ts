// Page code's record writes go through the entity interface, against the running local backend (real server and
// PostgreSQL, the real backend client, the browser store): made offline they wait in the queue and land once the
// device is back; refused, they stay on the device with the backend's reason. Work that needs the network to finish
// (a thread and its first mail) says so offline and writes nothing.
import { describe, expect, it, vi } from 'vitest';
import { newTestAccount, setUpOnceForEveryTest, startOnLocalBackendWithNewAccount } from '../store/testing/localBackend';
import type { Row } from '../store/remote';

type AppClientModule = typeof import('../app/wiring/appClient');

let app: AppClientModule;
let dialog: typeof import('../tours/create/dialogServices');
let digest: typeof import('../teams/profile/morningDigest');
let threads: typeof import('../advancing/conversation/customThreads');
let advances: typeof import('../advancing/page/advanceData');
let push: typeof import('../backend/push/pushBackend');
let queue: typeof import('../store/sync/queue');
let drain: typeof import('../store/sync/processQueue');
let refusals: typeof import('../store/sync/refusals');
let userId = '';
const account = newTestAccount('page-writes');

setUpOnceForEveryTest(async () => {
  await startOnLocalBackendWithNewAccount(account);
  app = await import('../app/wiring/appClient');
  await (await import('../store/offlineDb')).dbReady;
  dialog = await import('../tours/create/dialogServices');
  digest = await import('../teams/profile/morningDigest');
  threads = await import('../advancing/conversation/customThreads');
  advances = await import('../advancing/page/advanceData');
  push = await import('../backend/push/pushBackend');
  queue = await import('../store/sync/queue');
  drain = await import('../store/sync/processQueue');
  refusals = await import('../store/sync/refusals');
  const { data, error } = await app.supabase.auth.signInWithPassword(account);
  if (error || !data.user) throw new Error(`Sign-in failed: ${error?.message}`);
  userId = data.user.id;
}, 60000);

async function whileOffline<T>(work: () => Promise<T>): Promise<T> {
  const flag = vi.spyOn(window.navigator, 'onLine', 'get').mockReturnValue(false);
  try {
    return await work();
  } finally {
    flag.mockRestore();
  }
}

/** The queue's entries of these records. */
async function queued(ids: string[]): Promise<Array<{ recordId: string; operation: string; status: string }>> {
  return (await queue.getSyncQueueEntries()).filter((entry) => ids.includes(entry.recordId));
}

/** Drains until none of these records has a write waiting to be sent. */
async function drainedOf(ids: string[]): Promise<void> {
  while ((await queued(ids)).some((entry) => entry.status === 'pending')) {
    await drain.processQueue();
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function serverRows(table: string, field: string, value: string): Promise<Row[]> {
  const { data, error } = await app.supabase.from(table).select('*').eq(field, value);
  if (error) throw new Error(error.message);
  return data as Row[];
}

async function ownTour(): Promise<Row> {
  const { Artist, Tour } = app.appClient.entities;
  const artist = await Artist.create({ name: `Band ${crypto.randomUUID()}`, owner_email: account.email });
  return Tour.create({ name: 'Placeholder run', artist_name: artist.name, artist_id: artist.id });
}

const days = (tourId: string) => [
  { id: crypto.randomUUID(), tour_id: tourId, date: '2027-03-01', name: 'TBC', city: 'TBC', country: '', day_type: 'show_day' as const },
  { id: crypto.randomUUID(), tour_id: tourId, date: '2027-03-02', name: 'TBC', city: 'TBC', country: '', day_type: 'show_day' as const },
];

describe('page writes through the entity interface, against the local backend', () => {
  it("a new tour's placeholder days made offline wait in the queue and land once the device is back online", async () => {
    const tour = await ownTour();
    const made = days(String(tour.id));
    const ids = made.map((day) => day.id);
    await whileOffline(async () => {
      expect(await dialog.tourDialogServices.existingDays(String(tour.id))).toEqual([]);
      await dialog.tourDialogServices.insertDays(made);
    });
    expect(await queued(ids)).toEqual(ids.map((id) => expect.objectContaining({ recordId: id, operation: 'create', status: 'pending' })));
    expect(await dialog.tourDialogServices.existingDays(String(tour.id))).toHaveLength(2);

    await drainedOf(ids);
    expect((await serverRows('tour_dates', 'tour_id', String(tour.id))).map((row) => row.id).sort()).toEqual([...ids].sort());
    expect(await queued(ids)).toEqual([]);
  });

  it('a placeholder day the backend refuses stays on the device with the reason the backend gave', async () => {
    const [day] = days(crypto.randomUUID());
    await dialog.tourDialogServices.insertDays([day]);
    await drainedOf([day.id]);
    const refusal = await refusals.getRefusalOf('tour_dates', day.id);
    expect(refusal).toMatchObject({ table: 'tour_dates', id: day.id, operation: 'create' });
    expect(refusal?.message).toMatch(/foreign key|row-level security/);
    expect(await app.appClient.entities.TourvaneTourDate.get(day.id)).toMatchObject({ id: day.id });
  });

  it('the morning digest switched off offline is queued and reaches the profile once online', async () => {
    await whileOffline(() => digest.saveMorningDigest(userId, false));
    expect(await queued([userId])).toEqual([expect.objectContaining({ operation: 'update', status: 'pending' })]);
    await drainedOf([userId]);
    expect(await serverRows('profiles', 'id', userId)).toEqual([expect.objectContaining({ morning_digest_enabled: false })]);
  });

  interface OfflineWriteCase {
    name: string;
    /** Makes what the write needs online; answers the ids the write touches and the write itself. */
    prepare: (tour: Row) => Promise<{ ids: string[]; write: () => Promise<unknown>; landed: () => Promise<unknown> }>;
    expected: unknown;
  }

  const advanceRequest = (tour: Row) => ({
    id: crypto.randomUUID(),
    tour_id: String(tour.id),
    venue_id: crypto.randomUUID(),
    category: 'general',
    recipient_email: 'promoter@tourvane.test',
    status: 'sent',
    token: crypto.randomUUID(),
  });

  const offlineWrites: OfflineWriteCase[] = [
    {
      name: 'an advance request, then its mark as failed',
      prepare: async (tour) => {
        const request = advanceRequest(tour);
        return {
          ids: [request.id],
          write: async () => {
            await advances.insertRequest(request);
            await advances.markRequestFailed(request.id);
          },
          landed: async () => (await serverRows('advance_requests', 'id', request.id)).map((row) => row.status),
        };
      },
      expected: ['failed'],
    },
    {
      name: 'the removal of a custom thread with its request',
      prepare: async (tour) => {
        const request = await app.appClient.entities.AdvanceRequest.create(advanceRequest(tour));
        const thread = await app.appClient.entities.AdvanceEmailThread.create({
          tour_id: String(tour.id), venue_id: String(request.venue_id), advance_request_id: String(request.id), category: 'custom-parking', title: 'Parking',
        });
        return {
          ids: [String(request.id), String(thread.id)],
          write: () => threads.deleteCustomThread(thread as never),
          landed: async () => [...(await serverRows('advance_requests', 'id', String(request.id))), ...(await serverRows('advance_email_threads', 'id', String(thread.id)))],
        };
      },
      expected: [],
    },
    {
      name: "push's time zone on the profile",
      prepare: async () => ({
        ids: [userId],
        write: () => push.pushBackendOver(app.supabase, app.appClient.entities.User).saveTimezone(userId, 'Asia/Tokyo'),
        landed: async () => (await serverRows('profiles', 'id', userId)).map((row) => row.current_timezone),
      }),
      expected: ['Asia/Tokyo'],
    },
  ];

  it.each(offlineWrites)('made offline, $name waits in the queue and lands once online', async ({ prepare, expected }) => {
    const { ids, write, landed } = await prepare(await ownTour());
    await whileOffline(write);
    expect((await queued(ids)).length).toBeGreaterThan(0);
    await drainedOf(ids);
    expect(await landed()).toEqual(expected);
  });

  it('a new thread offline says it needs a connection and leaves nothing to send', async () => {
    const tour = await ownTour();
    const before = (await queue.getSyncQueueEntries()).length;
    const started = whileOffline(() =>
      threads.createCustomThread({
        tourId: String(tour.id),
        date: { id: crypto.randomUUID(), name: 'Paradiso', date: '2027-03-01' },
        name: 'Parking',
        toText: 'promoter@tourvane.test',
        ccText: '',
        html: '<p>Hello</p>',
        user: { email: account.email, full_name: 'Tour Manager' },
        connectedEmail: null,
      }),
    );
    await expect(started).rejects.toThrow(/^Starting a thread requires internet connection$/);
    expect(await queue.getSyncQueueEntries()).toHaveLength(before);
    expect(await serverRows('advance_requests', 'tour_id', String(tour.id))).toEqual([]);
  });
});
