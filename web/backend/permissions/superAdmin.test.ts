// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { castTables, people, SUPER_ADMIN_EMAILS } from './testing/cast';
import { createFakeWorld } from './testing/fakeWorld';
import { isPrivilegedUser, isSuperAdmin, isSuperAdminAsync } from './superAdmin';

describe('super administrators', () => {
  beforeEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    ['listed address in another letter case', 'BOSS@example.COM', true],
    ['listed address with surrounding spaces', ' boss@example.com ', true],
    ['unlisted address', 'editor@example.com', false],
    ['no address', null, false],
    ['empty address', '', false],
  ])('isSuperAdmin: %s → %s', (_, email, expected) => {
    createFakeWorld({ superAdminEmails: SUPER_ADMIN_EMAILS });
    expect(isSuperAdmin(email)).toBe(expected);
  });

  it('finds a user_roles row locally without asking the backend', async () => {
    const world = createFakeWorld({ local: { user_roles: castTables().user_roles } });
    await expect(isSuperAdminAsync('chief@EXAMPLE.com')).resolves.toBe(true);
    expect(world.backendCalls).toEqual([]);
    // The answer now stands in the memo, so the synchronous test agrees.
    expect(isSuperAdmin('chief@example.com')).toBe(true);
  });

  it('asks the backend online, keeps a found row locally and memoises the answer', async () => {
    const world = createFakeWorld({ server: { user_roles: castTables().user_roles } });
    await expect(isSuperAdminAsync(people.roleSuper.email)).resolves.toBe(true);
    expect(world.local.user_roles).toEqual([expect.objectContaining({ id: 'r1', email: 'chief@example.com', role: 'super_admin' })]);
    world.server.user_roles = [];
    await expect(isSuperAdminAsync(people.roleSuper.email)).resolves.toBe(true);
    expect(world.backendCalls).toEqual(['select user_roles']);
  });

  it('memo entries expire after a minute', async () => {
    vi.useFakeTimers();
    try {
      const world = createFakeWorld({ server: { user_roles: castTables().user_roles } });
      await isSuperAdminAsync('stranger@example.com');
      vi.advanceTimersByTime(60001);
      await isSuperAdminAsync('stranger@example.com');
      expect(world.backendCalls).toEqual(['select user_roles', 'select user_roles']);
    } finally {
      vi.useRealTimers();
    }
  });

  it('counts a failed backend check as no, logged', async () => {
    const world = createFakeWorld({ server: castTables() });
    world.failingTables.add('user_roles');
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(isSuperAdminAsync(people.roleSuper.email)).resolves.toBe(false);
    expect(error).toHaveBeenCalledWith('[permissions] Failed to check user_roles:', expect.anything());
  });

  it('offline answers from the list and the local rows only', async () => {
    const world = createFakeWorld({ online: false, server: castTables() });
    await expect(isSuperAdminAsync(people.roleSuper.email)).resolves.toBe(false);
    expect(world.backendCalls).toEqual([]);
  });

  it.each([
    ['a listed super administrator', { email: 'Boss@Example.com', role: 'user' }, true],
    ['a developer', { email: 'dev@example.com', role: 'developer' }, true],
    ['a platform admin', { email: 'a@example.com', role: 'admin' }, false],
    ['an ordinary user', { email: 'u@example.com', role: 'user' }, false],
    ['nobody', null, false],
  ])('isPrivilegedUser: %s → %s', (_, user, expected) => {
    createFakeWorld({ superAdminEmails: SUPER_ADMIN_EMAILS });
    expect(isPrivilegedUser(user)).toBe(expected);
  });
});
