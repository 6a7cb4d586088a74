// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { mayManageMembers, memberInitial } from './memberRules';

describe('tour members', () => {
  it.each([
    [{ superAdmin: true, isTourAdmin: false, artistRole: null }, true],
    [{ superAdmin: false, isTourAdmin: true, artistRole: null }, true],
    [{ superAdmin: false, isTourAdmin: false, artistRole: 'owner' }, true],
    [{ superAdmin: false, isTourAdmin: false, artistRole: 'admin' }, true],
    [{ superAdmin: false, isTourAdmin: false, artistRole: 'editor' }, false],
    [{ superAdmin: false, isTourAdmin: false, artistRole: null }, false],
  ])('%j may manage: %s', (who, expected) => {
    expect(mayManageMembers(who)).toBe(expected);
  });

  it.each([
    ['Ann Lee', 'x@y', 'A'],
    [' ', 'zed@x.test', 'Z'],
    [null, null, '?'],
  ])('initial of %j / %j is %s', (name, email, initial) => {
    expect(memberInitial(name, email)).toBe(initial);
  });
});
