// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { landingReturningTo, safeReturnPath } from './returnPath';

describe('safeReturnPath', () => {
  it.each([
    ['/join-team?token=abc123', '/join-team?token=abc123'],
    ['/tour-dashboard?tourId=7#dates', '/tour-dashboard?tourId=7#dates'],
    ['/a/../join-team?token=x', '/join-team?token=x'],
  ])('keeps the path of this application %s', (given, kept) => {
    expect(safeReturnPath(given)).toBe(kept);
  });

  it.each([
    ['another site', 'https://evil.example/join-team'],
    ['a scheme-relative address', '//evil.example/join-team'],
    ['a backslash that browsers read as a slash', '/\\evil.example'],
    ['a relative path', 'join-team?token=x'],
    ['a script address', 'javascript:alert(1)'],
    ['a tab inside the address', '/\t/evil.example'],
    ['the landing page itself', '/landing?returnTo=%2Flanding'],
    ['nothing', null],
    ['an empty text', ''],
  ])('refuses %s', (_what, given) => {
    expect(safeReturnPath(given)).toBeNull();
  });
});

describe('landingReturningTo', () => {
  it('carries the path encoded in the landing address, and only a safe one', () => {
    expect(landingReturningTo('/join-team?token=ab&c=1')).toBe('/landing?returnTo=%2Fjoin-team%3Ftoken%3Dab%26c%3D1');
    expect(landingReturningTo('https://evil.example/')).toBe('/landing');
  });
});
