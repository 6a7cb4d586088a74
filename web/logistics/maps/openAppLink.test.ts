// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { openAppLink } from './openAppLink';

function openers(desktop: boolean, systemFails: boolean, mobileShell = false) {
  return {
    isDesktop: () => desktop,
    isMobileShell: () => mobileShell,
    assignLocation: vi.fn(),
    openWithSystem: vi.fn(async () => {
      if (systemFails) throw new Error('scheme not allowed');
    }),
    openExternal: vi.fn(async () => undefined),
    alert: vi.fn(),
  };
}

describe('opening an app link', () => {
  it.each([
    ['a refused app link on the desktop alerts, naming the app', true, true, 'tomtomgo://x-callback-url/navigate?destination=1,2', { system: 1, external: 0, alert: 1 }],
    ['an accepted app link on the desktop opens quietly', true, false, 'tomtomgo://x-callback-url/navigate?destination=1,2', { system: 1, external: 0, alert: 0 }],
    ['a web link on the desktop takes the usual way', true, true, 'https://m.uber.com/ul/?action=setPickup', { system: 0, external: 1, alert: 0 }],
    ['anything off the desktop takes the usual way', false, true, 'tomtomgo://x-callback-url/navigate', { system: 0, external: 1, alert: 0 }],
  ])('%s', async (_, desktop, fails, url, expected) => {
    const opened = openers(desktop, fails);
    await openAppLink(url, 'TomTom', opened);
    expect({ system: opened.openWithSystem.mock.calls.length, external: opened.openExternal.mock.calls.length, alert: opened.alert.mock.calls.length }).toEqual(expected);
    if (expected.alert) expect(opened.alert).toHaveBeenCalledWith("Couldn't open TomTom on this computer — try Google Maps, Apple Maps or Waze instead.");
  });

  it.each([
    ['an app scheme is assigned to the window\'s location', 'uber://?action=setPickup', 1, 0],
    ['a web link opens a new window', 'https://waze.com/ul?q=x', 0, 1],
  ])('inside the mobile shell, %s', async (_, url, assigned, external) => {
    const opened = openers(false, false, true);
    await openAppLink(url, 'Uber', opened);
    expect([opened.assignLocation.mock.calls.length, opened.openExternal.mock.calls.length, opened.openWithSystem.mock.calls.length]).toEqual([assigned, external, 0]);
    if (assigned) expect(opened.assignLocation).toHaveBeenCalledWith(url);
  });
});
