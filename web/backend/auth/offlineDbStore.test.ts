// Sign-in over the front end's real local database (the browser store on an in-memory IndexedDB).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { offlineDb } from '../../store/offlineDb';
import { supabase } from '../client';
import { resetReachabilityForTests } from '../reachability';
import { auth } from './auth';
import { configureAuth, resetAuthDependencies } from './dependencies';
import { ANN, BOB, fakeBackend } from './fakeBackend.testing';
import { offlineDbAuthStore } from './offlineDbStore';

beforeEach(async () => {
  window.localStorage.clear();
  resetReachabilityForTests();
  configureAuth({ localStore: offlineDbAuthStore, loadPage: () => {}, startFullSync: async () => true });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  fakeBackend([ANN, BOB]);
  await supabase.auth.signOut({ scope: 'local' });
  await offlineDb.delete();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  resetAuthDependencies();
});

describe('sign-in over the local database', () => {
  it('signs in offline after one online sign-in and keeps another account away from the records', async () => {
    expect((await auth.signIn(ANN.email, ANN.password)).error).toBeNull();
    await offlineDb.table('tours').put({ id: 'ann-tour', name: 'Spring', updated_at: '2026-03-01T00:00:00.000Z' });
    await offlineDb.table('_sync_queue').add({
      tableName: 'tours',
      operation: 'update',
      recordId: 'ann-tour',
      data: { id: 'ann-tour' },
      timestamp: '2026-03-01T00:00:00.000Z',
      status: 'pending',
      retryCount: 0,
    });
    expect((await auth.signIn(BOB.email, BOB.password)).error).toBeNull();
    expect(await offlineDb.table('tours').count()).toBe(0);
    expect(await offlineDb.table('_sync_queue').count()).toBe(0);

    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await auth.logout();
    const offline = await auth.signIn(ANN.email.toUpperCase(), ANN.password);
    expect(offline.data.user).toMatchObject({ id: ANN.id, _offlineSession: true });
    expect(await offlineDb.table('_sync_queue').toArray()).toMatchObject([{ recordId: 'ann-tour', status: 'pending' }]);
    expect((await auth.signIn(ANN.email, 'wrong')).error?.message).toMatch(/^Invalid email or password\./);
  });
});
