import { afterEach, describe, expect, it, vi } from 'vitest';
import { createBrowserRouter } from 'react-router';
import { hierarchyBackTarget, installHierarchyBack, isSamePlace } from './hierarchyBack';

const artistOf = (table: Record<string, string | undefined>) => async (tourId: string) => table[tourId];

describe('hierarchyBackTarget', () => {
  it.each([
    ['/tourvane-tour', '?tour_id=7&date=x', '/tour-dashboard?id=7'],
    ['/tour-budget', '?id=a b', '/tour-dashboard?id=a%20b'],
    ['/tour-budget', '?tour_id=7', '/'],
    ['/tour-map', '?tour_id=3', '/tour-dashboard?id=3'],
    ['/tour-map', '?tour=3', '/'],
    ['/rider-detail', '?tour_id=4', '/tour-dashboard?id=4'],
    ['/tour-users', '?tour_id=5', '/tour-dashboard?id=5'],
    ['/tour-detail', '?id=6', '/tour-dashboard?id=6'],
    ['/tour-dashboard', '?id=t1', '/artist-tours?artist_id=art%2F1'],
    ['/tour-dashboard', '?id=t2', '/'],
    ['/tour-dashboard', '', '/'],
    ['/artist-tours', '?artist_id=1', '/'],
    ['/on-the-road-dashboard', '', '/'],
    ['/riders', '', '/'],
    ['/profile', '?id=1', undefined],
    ['/', '', undefined],
  ])('leaving %s%s lands on %s', async (path, query, target) => {
    expect(await hierarchyBackTarget(path, query, artistOf({ t1: 'art/1', t2: undefined }))).toBe(target);
  });

  it('a failing tour lookup lands on the home page', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const target = await hierarchyBackTarget('/tour-dashboard', '?id=9', async () => {
      throw new Error('store closed');
    });
    expect(target).toBe('/');
    expect(warn).toHaveBeenCalledWith('[hierarchyBack] tour lookup failed', expect.any(Error));
    warn.mockRestore();
  });
});

describe('isSamePlace', () => {
  it.each([
    ['/tour-dashboard?id=7', '/tour-dashboard', '?id=7&stay=true', true],
    ['/tour-dashboard?id=7', '/tour-dashboard', '?id=8', false],
    ['/', '/', '?artist_id=1', false],
    ['/', '/', '', true],
    ['/artist-tours?artist_id=1', '/tour-dashboard', '?artist_id=1', false],
  ])('%s vs %s%s → %s', (target, path, query, same) => {
    expect(isSamePlace(target, path, query)).toBe(same);
  });
});

describe('installHierarchyBack on a browser router', () => {
  let remove: (() => void) | undefined;
  afterEach(() => {
    remove?.();
    window.history.replaceState(null, '', '/');
  });

  const routes = ['/', '/tour-dashboard', '/tour-budget', '/artist-tours', '/profile'].map((path) => ({
    path,
    element: null,
  }));

  async function settle() {
    for (let i = 0; i < 5; i++) await new Promise((done) => setTimeout(done, 5));
  }

  it('Back from a budget page lands on its dashboard in place of the entry Back reached', async () => {
    window.history.replaceState(null, '', '/profile');
    const router = createBrowserRouter(routes);
    remove = installHierarchyBack(router, artistOf({}));
    await router.navigate('/tour-budget?id=42');
    const entries = window.history.length;
    window.history.back();
    await settle();
    expect(window.location.pathname + window.location.search).toBe('/tour-dashboard?id=42');
    expect(router.state.location.pathname).toBe('/tour-dashboard');
    expect(window.history.length).toBe(entries);
    router.dispose();
  });

  it('Back that already reached the target, or from a page outside the table, is left alone', async () => {
    window.history.replaceState(null, '', '/tour-dashboard?id=42');
    const router = createBrowserRouter(routes);
    remove = installHierarchyBack(router, artistOf({}));
    await router.navigate('/tour-budget?id=42');
    window.history.back();
    await settle();
    expect(window.location.pathname + window.location.search).toBe('/tour-dashboard?id=42');

    await router.navigate('/profile');
    window.history.back();
    await settle();
    expect(window.location.pathname).toBe('/tour-dashboard');
    router.dispose();
  });
});
