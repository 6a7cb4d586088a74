// Adding a person the manager already works with (a member of the manager's first artist) into a second
// artist and onto one of its tours, through the real backend client against the running local backend:
// every addition goes through an invitation the backend accepts, the invitation e-mail reaches the
// outbox, and once the colleague is signed in they read the artist and the tour.
import Dexie from 'dexie';
import { describe, expect, it, vi } from 'vitest';
import { createConfirmedAccount, latestOutboxMail, setUpOnceForEveryTest, useLocalBackend, type LocalBackend } from '../store/testing/localBackend';

type Permissions = typeof import('../backend/permissions/index');
type AppClient = typeof import('../app/wiring/appClient');

const run = `${Date.now()}-${Math.floor(Math.random() * 1e6)}`;
const password = 'Integration-pass-123';
const people = {
  manager: { email: `manager-${run}@tourvane.test`, id: '' },
  colleague: { email: `colleague-${run}@tourvane.test`, id: '' },
};
const first = { id: crypto.randomUUID(), name: `Zoë & the Łódź Lights ${run}` };
const second = { id: crypto.randomUUID(), name: `東京 Strings ${run}` };
const firstTour = { id: crypto.randomUUID(), name: `Zima 2027 ${run}` };
const secondTour = { id: crypto.randomUUID(), name: `Tokyo Nights ${run}` };

let backend: LocalBackend;
let permissions: Permissions;
let app: AppClient;

async function signInAs(who: keyof typeof people): Promise<void> {
  await app.supabase.auth.signOut().catch(() => undefined);
  const { data, error } = await app.supabase.auth.signInWithPassword({ email: people[who].email, password });
  if (error || !data.user) throw new Error(`Sign-in of ${who} failed: ${error?.message}`);
  people[who].id = data.user.id;
  permissions.invalidateModuleAccessCache();
  permissions.invalidatePermissionCache();
}

function must<T>(answer: { data: T | null; error: { message: string } | null }): T {
  if (answer.error) throw new Error(answer.error.message);
  return answer.data as T;
}

async function readable(table: 'artists' | 'tours', id: string): Promise<boolean> {
  return must(await app.supabase.from(table).select('id').eq('id', id)).length === 1;
}

setUpOnceForEveryTest(async () => {
  for (const method of ['log', 'info'] as const) vi.spyOn(console, method).mockImplementation(() => {});
  backend = await useLocalBackend();
  await Dexie.delete('tourvane');
  app = await import('../app/wiring/appClient');
  permissions = await import('../backend/permissions/index');
  for (const person of Object.values(people)) await createConfirmedAccount(backend, person.email, password);

  // The manager's first artist, with its tour; the colleague joined it earlier through an invitation.
  await signInAs('manager');
  for (const artist of [first, second]) must(await app.supabase.from('artists').insert({ id: artist.id, name: artist.name, owner_email: people.manager.email }));
  must(await app.supabase.from('tours').insert({ id: firstTour.id, name: firstTour.name, artist_id: first.id, artist_name: first.name }));
  must(await app.supabase.from('tours').insert({ id: secondTour.id, name: secondTour.name, artist_id: second.id, artist_name: second.name }));
  await permissions.inviteToArtist(first.id, people.colleague.email, 'editor');
  await signInAs('colleague');
  await permissions.claimPendingInvites();
}, 60000);

describe('adding a colleague from another artist', () => {
  it('invites them into the second artist and onto its tour, and they then read both', async () => {
    await signInAs('colleague');
    expect(await readable('artists', second.id)).toBe(false);

    await signInAs('manager');
    // The manager knows the colleague's account (they share the first artist): still an invitation.
    const invited = await permissions.inviteToArtist(second.id, people.colleague.email.toUpperCase(), 'viewer');
    expect(invited).toMatchObject({ user_id: null, invited_email: people.colleague.email, notice: { knownAccount: true, mailed: true, mailProblem: null } });
    expect(await latestOutboxMail(backend, people.colleague.email)).toContain(`invited you to ${second.name} as viewer`);

    // Not yet a member of the second artist: the tour invites them too.
    const secondArtistMembers = await permissions.getArtistMembers(second.id);
    const addition = await permissions.addPersonToTour(secondTour.id, people.colleague.email, 'editor', secondArtistMembers);
    expect(addition).toMatchObject({ kind: 'invited', invitedEmail: people.colleague.email, notice: { mailed: true } });
    expect(await latestOutboxMail(backend, people.colleague.email)).toContain(`the tour ${secondTour.name} as editor`);

    await signInAs('colleague');
    await permissions.claimPendingInvites();
    expect(await readable('artists', second.id)).toBe(true);
    expect(await readable('tours', secondTour.id)).toBe(true);
    const membership = must(await app.supabase.from('tour_members').select('user_id, tour_role').eq('tour_id', secondTour.id));
    expect(membership).toEqual([{ user_id: people.colleague.id, tour_role: 'editor' }]);
  });

  it('adds a member of the tour\'s own artist to that tour at once', async () => {
    await signInAs('manager');
    const members = await permissions.getArtistMembers(first.id);
    const addition = await permissions.addPersonToTour(firstTour.id, ` ${people.colleague.email.toUpperCase()} `, 'viewer', members);
    expect(addition).toEqual({ kind: 'added', userId: people.colleague.id });

    await signInAs('colleague');
    expect(await readable('tours', firstTour.id)).toBe(true);
    const membership = must(await app.supabase.from('tour_members').select('user_id, tour_role').eq('tour_id', firstTour.id));
    expect(membership).toEqual([{ user_id: people.colleague.id, tour_role: 'viewer' }]);
  });
});
