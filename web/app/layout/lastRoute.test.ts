import { beforeEach, describe, expect, it } from 'vitest';
import { fakePreferences, type FakePreferences } from '../../foundation/native/testing/fakePlugins';
import { ALWAYS_OPEN_CALENDAR_KEY, LAST_ROUTE_KEY, keepsAsLastRoute, rememberRoute, routeToResume } from './lastRoute';

describe('the last route inside the mobile shell', () => {
  let preferences: FakePreferences;
  beforeEach(() => {
    preferences = fakePreferences();
    sessionStorage.clear();
    localStorage.clear();
  });

  it.each([
    ['/tour-budget?id=t1', true],
    ['/tourvane-tour?tour=t1&date=2026-07-05', true],
    ['/', false],
    ['/invites', false],
    ['/join-team?token=x', false],
    ['/shared-receipts?tourId=t1', false],
    ['/landing', false],
    ['/advance-form?token=x', false],
    ['/venues/submit', false],
  ])('%s is kept: %s', (address, kept) => {
    expect(keepsAsLastRoute(address)).toBe(kept);
  });

  it('keeps the last page worth resuming and offers it once per window session', async () => {
    await rememberRoute('/tour-budget?id=t1', preferences);
    await rememberRoute('/invites', preferences);
    expect(preferences.values.get(LAST_ROUTE_KEY)).toBe('/tour-budget?id=t1');
    expect(await routeToResume(preferences, sessionStorage, localStorage)).toBe('/tour-budget?id=t1');
    expect(await routeToResume(preferences, sessionStorage, localStorage)).toBeNull();
  });

  it('resumes nothing when home is to open on every start', async () => {
    await rememberRoute('/tour-budget?id=t1', preferences);
    localStorage.setItem(ALWAYS_OPEN_CALENDAR_KEY, '1');
    expect(await routeToResume(preferences, sessionStorage, localStorage)).toBeNull();
  });
});
