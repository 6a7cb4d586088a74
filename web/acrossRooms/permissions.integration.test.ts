// Roles and module access through the real backend client against the running local backend: an
// artist's owner, a member invited with one module and a stranger resolve as they should, both through
// the backend function and through the client-side checks.
import Dexie from 'dexie';
import { describe, expect, it, vi } from 'vitest';
import { createConfirmedAccount, setUpOnceForEveryTest, useLocalBackend, type LocalBackend } from '../store/testing/localBackend';

type Permissions = typeof import('../backend/permissions/index');
type AppClient = typeof import('../app/wiring/appClient');

const run = `${Date.now()}-${Math.floor(Math.random() * 1e6)}`;
const password = 'Integration-pass-123';
const people = {
  owner: { email: `owner-${run}@tourvane.test`, id: '' },
  member: { email: `member-${run}@tourvane.test`, id: '' },
  stranger: { email: `stranger-${run}@tourvane.test`, id: '' },
};
const artist = { id: crypto.randomUUID(), name: `Access Artist ${run}` };
const tour = { id: crypto.randomUUID(), name: `Access Tour ${run}` };

let backend: LocalBackend;
let permissions: Permissions;
let app: AppClient;
let memberRowId = '';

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

setUpOnceForEveryTest(async () => {
  for (const method of ['log', 'info'] as const) vi.spyOn(console, method).mockImplementation(() => {});
  backend = await useLocalBackend();
  await Dexie.delete('tourvane');
  app = await import('../app/wiring/appClient');
  permissions = await import('../backend/permissions/index');
  for (const person of Object.values(people)) await createConfirmedAccount(backend, person.email, password);

  // The owner creates the artist and its tour, invites the member and grants one module.
  await signInAs('owner');
  must(await app.supabase.from('artists').insert({ id: artist.id, name: artist.name, owner_email: people.owner.email.toUpperCase() }));
  must(await app.supabase.from('tours').insert({ id: tour.id, name: tour.name, artist_id: artist.id, artist_name: artist.name }));
  const invited = await permissions.inviteToArtist(artist.id, people.member.email, 'editor');
  memberRowId = String(invited.id);
  await permissions.setModuleAccess(memberRowId, ['budgeting']);

  // The member signs in and claims the invitation.
  await signInAs('member');
  await permissions.claimPendingInvites();
}, 60000);

describe('module access through the local backend', () => {
  it('the invitation was claimed by the member with its one module', async () => {
    await signInAs('member');
    const row = must(await app.supabase.from('artist_members').select('user_id, invited_email, role').eq('id', memberRowId).single());
    expect(row).toEqual({ user_id: people.member.id, invited_email: null, role: 'editor' });
    await expect(permissions.getModuleAccessForMember(memberRowId)).resolves.toEqual(['budgeting']);
  });

  it('the backend function is mounted and answers for the caller', async () => {
    await signInAs('member');
    const { data, error } = await app.appClient.functions.invoke('resolveModuleAccess', { artist_name: artist.name, tour_id: tour.id, module_key: 'budgeting' });
    expect(error).toBeNull();
    expect(data).toMatchObject({ allowed: true, module: 'budgeting' });
  });

  it.each([
    ['owner', ['budgeting', 'on_the_road', 'tourvane', 'riders', 'advance', 'merch'], 'Artist owner has full access'],
    ['member', ['budgeting'], 'Module access granted via user_module_access'],
    ['stranger', [], undefined],
  ] as const)('%s: resolveModuleAccessBatch', async (who, allowedModules, reason) => {
    await signInAs(who);
    const invoke = vi.spyOn(app.appClient.functions, 'invoke');
    const warn = vi.spyOn(console, 'warn');
    const answers = await permissions.resolveModuleAccessBatch(people[who].id, artist.name, tour.id, permissions.ALL_MODULES);
    expect(Object.keys(answers).filter((key) => answers[key].allowed)).toEqual(allowedModules);
    if (reason) expect(answers.budgeting.reason).toBe(reason);
    // Answered by the backend function, not by the fallback; repeats come from the memo.
    expect(invoke).toHaveBeenCalledTimes(permissions.ALL_MODULES.length);
    expect(warn).not.toHaveBeenCalledWith('[Permissions] Edge Function not available, using client-side fallback:', expect.anything());
    await permissions.resolveModuleAccessBatch(people[who].id, artist.name, tour.id, permissions.ALL_MODULES);
    expect(invoke).toHaveBeenCalledTimes(permissions.ALL_MODULES.length);
    invoke.mockRestore();
    warn.mockRestore();
  });

  it('the client-side resolver agrees for the member from the local store', async () => {
    await signInAs('member');
    await expect(permissions.resolveModuleAccessLocally(people.member.id, artist.name, null, 'budgeting')).resolves.toEqual({
      allowed: true,
      reason: 'Module access granted via user_module_access',
      module: 'budgeting',
    });
    await expect(permissions.resolveModuleAccessLocally(people.member.id, artist.name, null, 'merch')).resolves.toMatchObject({ allowed: false });
  });

  it.each([
    ['owner', { budgeting: true, merch: true }],
    ['member', { budgeting: true, merch: false }],
    ['stranger', { budgeting: false, merch: false }],
  ] as const)('%s: canAccessModule', async (who, expected) => {
    await signInAs(who);
    for (const [moduleKey, allowed] of Object.entries(expected)) {
      await expect(permissions.canAccessModule(people[who].id, tour.id, moduleKey)).resolves.toBe(allowed);
    }
  });

  it.each([
    ['owner', 'owner'],
    ['member', 'editor'],
    ['stranger', null],
  ] as const)('%s: getCurrentUserArtistRole', async (who, role) => {
    await signInAs(who);
    await expect(permissions.getCurrentUserArtistRole(artist.id)).resolves.toBe(role);
  });

  it('the owner sees the member with the profile e-mail; the stranger cannot leave', async () => {
    await signInAs('owner');
    const members = await permissions.getArtistMembers(artist.id);
    expect(members.find((member) => member.id === memberRowId)).toMatchObject({ profile_email: people.member.email, user_id: people.member.id });
    const typed = people.member.email.toUpperCase();
    await expect(permissions.inviteToArtist(artist.id, typed)).rejects.toThrow(typed + ' is already a member of this artist');

    await signInAs('stranger');
    await expect(permissions.leaveArtist(artist.id)).rejects.toThrow('Artist not found');
  });
});
