import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ADMIN_STATUS_CACHE_KEY } from './adminStatusCache';
import { cachedArtistsFor, mergeArtists, ownsArtist, shouldReplaceShown } from './artistLists';
import { OFFLINE_USER, confirmUser, isDefiniteAuthError, recoverUser } from './confirmUser';
import { fetchServerArtists } from './fetchArtists';
import { fakeHomeServices } from './testing';
import { TILE_GRADIENTS, nameHash, tileGradient, tileInitial } from '../foundation/ui/tileGradient';

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

describe('tile gradient', () => {
  it.each([
    ['', 0, 0],
    ['A', 65, 5],
    ['AB', 2081, 5],
    ['Metallica', 5241413122, 4],
    ['Ólafur Arnalds & the Midnight Orchestra', 14259730548, 0],
    ['zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz', -291400512, 0],
  ])('%j hashes to %i, gradient %i', (name, hash, entry) => {
    expect(nameHash(name)).toBe(hash);
    expect(tileGradient(name)).toBe(TILE_GRADIENTS[entry]);
  });

  it.each([
    ['  metallica', 'M'],
    ['', '?'],
    [null, '?'],
  ])('initial of %j is %s', (name, initial) => expect(tileInitial(name)).toBe(initial));
});

describe('artist lists', () => {
  const a = (id: string, name: string, owner_email: string | null = null) => ({ id, name, owner_email });

  it('cached artists: owned (any case, trimmed) or by membership, sorted by name', () => {
    const shown = cachedArtistsFor(' Me@Example.com', [a('1', 'Zed', 'me@example.COM '), a('2', 'Alpha'), a('3', 'Mid'), a('4', 'Other', 'x@y.z')], [{ artist_id: '3' }]);
    expect(shown.map((artist) => artist.name)).toEqual(['Mid', 'Zed']);
  });

  it('merges by id', () => {
    expect(mergeArtists([a('1', 'B'), a('2', 'A')], [a('1', 'B again')]).map((artist) => artist.id)).toEqual(['2', '1']);
  });

  it.each([
    [1, false, true],
    [1, true, true],
    [0, false, true],
    [0, true, false],
  ])('%i server artists with cached shown=%s replace the list: %s', (count, cached, replace) => {
    expect(shouldReplaceShown(Array.from({ length: count }, (_, i) => a(String(i), 'x')), cached)).toBe(replace);
  });

  it.each([
    ['me@example.com', 'ME@example.com', true],
    ['me@example.com', 'other@example.com', false],
    [null, null, false],
  ])('owner %s vs user %s owns: %s', (owner, email, owns) => expect(ownsArtist(a('1', 'x', owner), email)).toBe(owns));
});

describe('confirming the user', () => {
  const member = { id: 'u1', email: 'crew@example.com', role: 'user' };

  it.each([
    ['super administrator', { ...member, email: 'Boss@example.com' }, {}, true],
    ['backend says admin', member, { checkUserAdminStatus: async () => ({ data: { is_admin: true }, error: null }) }, true],
    ['backend fails, role decides', { ...member, role: 'admin' }, { checkUserAdminStatus: async () => ({ data: null, error: { message: 'x' } }) }, true],
    ['backend fails, plain user', member, { checkUserAdminStatus: async () => Promise.reject(new Error('down')) }, false],
    ['offline', member, { canReachNetwork: () => false }, true],
  ])('administrator flag: %s', async (_name, user, overrides, isAdmin) => {
    const outcome = await confirmUser(fakeHomeServices(user, overrides), Date.now());
    expect(outcome).toMatchObject({ kind: 'user', isAdmin });
  });

  it('reuses the backend answer for 30 minutes', async () => {
    sessionStorage.setItem(ADMIN_STATUS_CACHE_KEY, JSON.stringify({ data: { is_admin: true }, timestamp: Date.now() - 1000 }));
    const services = fakeHomeServices(member);
    expect(await confirmUser(services, Date.now())).toMatchObject({ isAdmin: true });
    expect(services.checkUserAdminStatus).not.toHaveBeenCalled();
    sessionStorage.setItem(ADMIN_STATUS_CACHE_KEY, JSON.stringify({ data: { is_admin: true }, timestamp: Date.now() - 1_800_000 }));
    expect(await confirmUser(services, Date.now())).toMatchObject({ isAdmin: false });
  });

  it('starts the first full synchronisation once per window session', async () => {
    const services = fakeHomeServices(member);
    await confirmUser(services, Date.now());
    await vi.waitFor(() => expect(sessionStorage.getItem('session_synced_u1')).toBe('true'));
    await confirmUser(services, Date.now());
    expect(services.forceFullSync).toHaveBeenCalledTimes(1);
  });

  it('on a phone: an administrator check unanswered after 5000 ms leaves the role to decide', async () => {
    vi.useFakeTimers();
    try {
      const services = fakeHomeServices({ ...member, role: 'admin' }, { isMobile: () => true, checkUserAdminStatus: () => new Promise(() => undefined) });
      const outcome = confirmUser(services, Date.now());
      await vi.advanceTimersByTimeAsync(5000);
      expect(await outcome).toMatchObject({ kind: 'user', isAdmin: true });
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['a computer clears the hydration state and counts a late synchronisation', false, 40_000, 1, 'true'],
    ['a phone keeps the hydration state and counts a synchronisation within 30 s', true, 29_000, 0, 'true'],
    ['a phone does not count a synchronisation after 30 s', true, 31_000, 0, null],
  ])('%s', async (_name, mobile, answersAfter, clears, synced) => {
    vi.useFakeTimers();
    try {
      const services = fakeHomeServices(member, {
        isMobile: () => mobile,
        forceFullSync: vi.fn(() => new Promise<boolean>((done) => setTimeout(() => done(true), answersAfter))),
      });
      await confirmUser(services, Date.now());
      await vi.advanceTimersByTimeAsync(answersAfter + 1);
      expect(vi.mocked(services.clearHydrationState).mock.calls.length).toBe(clears);
      expect(sessionStorage.getItem('session_synced_u1')).toBe(synced);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['online without a session', true, null, { kind: 'landing' }],
    ['offline after an explicit sign-out', false, 'true', { kind: 'landing' }],
    ['offline without a sign-out', false, null, { kind: 'user', user: OFFLINE_USER, isAdmin: true }],
  ])('no session, %s', async (_name, online, explicit, expected) => {
    if (explicit) localStorage.setItem('explicit_logout', explicit);
    const outcome = await confirmUser(fakeHomeServices(null, { canReachNetwork: () => online }), Date.now());
    expect(outcome).toMatchObject(expected);
  });

  it('recovers from the stored session merged with the local profile, then the backup, then the first profile', async () => {
    const profile = { id: 'u1', email: 'crew@example.com', role: 'admin', full_name: 'Casey' };
    expect(await recoverUser(fakeHomeServices(null, { storedSessionUser: async () => ({ id: 'u1', email: 'crew@example.com' }), localProfile: async () => profile }))).toEqual({
      user: profile,
      isAdmin: true,
    });
    expect(await recoverUser(fakeHomeServices(null, { authBackup: () => member }))).toEqual({ user: member, isAdmin: false });
    expect(await recoverUser(fakeHomeServices(null, { localProfiles: async () => [member] }))).toEqual({ user: member, isAdmin: false });
    expect(await recoverUser(fakeHomeServices(null))).toBeNull();
  });

  it.each([
    ['Not authenticated', true],
    ['Invalid token: expired', true],
    ['Failed to fetch', false],
  ])('"%s" is a definite sign-in error: %s', (message, definite) => expect(isDefiniteAuthError(message)).toBe(definite));
});

describe('server artists', () => {
  const member = { id: 'u1', email: 'crew@example.com', role: 'user' };

  it('members see the artists they own and those of their memberships, invitations and permissions', async () => {
    const services = fakeHomeServices(member, {
      serverArtistsOwnedBy: async () => [{ id: 'own', name: 'Mine' }],
      serverMembershipsOf: async () => [{ artist_id: 'a1' }],
      serverInvitedMembershipsOf: async () => [{ artist_id: 'a2' }],
      serverPermissionsOf: async () => [{ artist_id: 'a1' }],
      serverArtistsByIds: async (ids) => ids.map((id) => ({ id, name: id === 'a1' ? 'Zed' : 'Alpha' })),
    });
    expect((await fetchServerArtists(services, member, false))?.map((artist) => artist.name)).toEqual(['Alpha', 'Mine', 'Zed']);
  });

  it('administrators also see artists they own; a failing part counts as empty', async () => {
    const services = fakeHomeServices(member, {
      serverArtistsOwnedBy: async () => [{ id: 'own', name: 'Own' }],
      serverMembershipsOf: async () => Promise.reject(new Error('x')),
      serverPermissionsOf: async () => [{ artist_id: 'p' }],
      serverArtistsByIds: async () => [{ id: 'p', name: 'Perm' }],
    });
    expect((await fetchServerArtists(services, member, true))?.map((artist) => artist.id)).toEqual(['own', 'p']);
  });

  it('tries three times, 2000 ms then 4000 ms apart, then keeps the cached artists', async () => {
    const services = fakeHomeServices(member, { serverMembershipsOf: async () => Promise.reject(new Error('timeout')) });
    const sleep = vi.fn(async () => undefined);
    expect(await fetchServerArtists(services, member, false, sleep)).toBeNull();
    expect(sleep.mock.calls).toEqual([[2000], [4000]]);
    expect(console.warn).toHaveBeenCalledWith('[Index] Fetch attempt 3 failed:', 'timeout');
    expect(console.warn).toHaveBeenCalledWith('[Index] All attempts failed, keeping cached artists');
  });
});
