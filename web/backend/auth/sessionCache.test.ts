import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configureAuth, resetAuthDependencies } from './dependencies';
import { AUTH_CACHE, createMemoryAuthStore, type AuthLocalStore } from './localStore';
import { CURRENT_SESSION_KEY, getCachedSession, readBackup, updateCachedProfile, writeBackup } from './sessionCache';

const ANN = { id: 'ann', email: 'ann@example.com' };
const DAY = 24 * 60 * 60 * 1000;
let store: AuthLocalStore;

function cachedRow(data: unknown, expiresAt: string) {
  return { key: CURRENT_SESSION_KEY, data, expires_at: expiresAt, created_at: new Date().toISOString() };
}
const session = { user: { ...ANN, user_metadata: {} }, profile: { id: 'ann', full_name: 'Ann' }, accessTokenExpiry: null };

beforeEach(() => {
  window.localStorage.clear();
  store = createMemoryAuthStore([AUTH_CACHE]);
  configureAuth({ localStore: store });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  resetAuthDependencies();
  vi.restoreAllMocks();
});

describe('laying a saved profile over the cached session', () => {
  it.each([
    ['the same user', 'ann', 'Ann Saved'],
    ['another user', 'bob', 'Ann'],
  ])('for %s', async (_case, profileOwner, expectedName) => {
    writeBackup(ANN, { id: 'ann', full_name: 'Ann' });
    await store.put(AUTH_CACHE, cachedRow(JSON.stringify(session), new Date(Date.now() + DAY).toISOString()));

    await updateCachedProfile({ id: profileOwner, full_name: 'Ann Saved' });

    expect(readBackup()?.profile).toMatchObject({ full_name: expectedName });
    expect((await getCachedSession())?.profile).toMatchObject({ full_name: expectedName });
  });
});

describe('reading the cached session', () => {
  const later = () => new Date(Date.now() + DAY).toISOString();
  const earlier = () => new Date(Date.now() - DAY).toISOString();
  it.each([
    ['kept as text', () => cachedRow(JSON.stringify(session), later()), 'ann', true],
    ['kept as an object', () => cachedRow(session, later()), 'ann', true],
    ['whose expiry cannot be read', () => cachedRow(session, 'not a date'), 'ann', true],
    ['whose text is not JSON', () => cachedRow('{broken', later()), null, true],
    ['past its expiry, which is removed', () => cachedRow(session, earlier()), null, false],
  ])('%s', async (_case, row, expectedUser, kept) => {
    await store.put(AUTH_CACHE, row());
    expect((await getCachedSession())?.user.id ?? null).toBe(expectedUser);
    expect((await store.get(AUTH_CACHE, CURRENT_SESSION_KEY)) !== null).toBe(kept);
  });
});
