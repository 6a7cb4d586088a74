// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { canAccessModule } from './canAccessModule';
import { castTables, people, SUPER_ADMIN_EMAILS } from './testing/cast';
import { createFakeWorld } from './testing/fakeWorld';
import type { Account } from './types';

afterEach(() => vi.restoreAllMocks());

function world(account: Account, options: { online?: boolean } = {}) {
  return createFakeWorld({ local: castTables(), server: castTables(), account, superAdminEmails: SUPER_ADMIN_EMAILS, ...options });
}

describe('canAccessModule', () => {
  it.each<[string, Account, string, string, boolean]>([
    ['the artist owner (e-mail in another case), every module', people.owner, 't1', 'merch', true],
    ['an artist admin, every module', people.admin, 't1', 'advance', true],
    ['an editor with a budgeting grant, budgeting', people.editor, 't1', 'budgeting', true],
    ['an editor with a budgeting grant, merch', people.editor, 't1', 'merch', false],
    ['a viewer member without grants', people.viewer, 't1', 'budgeting', false],
    ['a stranger', people.stranger, 't1', 'budgeting', false],
    ['a listed super administrator who is not a member', people.listedSuper, 't1', 'riders', true],
    ['a holder of an older grant only', people.legacy, 't1', 'budgeting', false],
    ['a tour member who is no artist member', people.tourEditor, 't1', 'budgeting', false],
    ['an org admin of the tour', people.orgAdmin, 't1', 'budgeting', false],
    ['an editor on a tour without artist_id, artist found by exact name', people.editor, 't2', 'riders', true],
    ['an admin on a tour whose artist name differs in case', people.admin, 't3', 'budgeting', false],
    ['anyone on an unknown tour', people.admin, 'missing', 'budgeting', false],
  ])('%s', async (_, who, tourId, moduleKey, expected) => {
    world(who);
    await expect(canAccessModule(who.id, tourId, moduleKey)).resolves.toBe(expected);
  });

  it('offline with a broken local store answers no', async () => {
    const w = world(people.admin, { online: false });
    w.throwingEntities.add('Tour');
    await expect(canAccessModule(people.admin.id, 't1', 'budgeting')).resolves.toBe(false);
    expect(w.backendCalls).toEqual([]);
  });

  it('online with a broken local store asks the backend', async () => {
    const w = world(people.editor);
    for (const name of ['Tour', 'Artist', 'ArtistMember', 'UserModuleAccess'] as const) w.throwingEntities.add(name);
    await expect(canAccessModule(people.editor.id, 't1', 'budgeting')).resolves.toBe(true);
    await expect(canAccessModule(people.editor.id, 't1', 'merch')).resolves.toBe(false);
    expect(w.backendCalls).toContain('select user_module_access');
  });

  it('a super administrator by a user_roles row known only to the backend is let through', async () => {
    const w = world(people.roleSuper);
    w.local.user_roles = [];
    await expect(canAccessModule(people.roleSuper.id, 't1', 'merch')).resolves.toBe(true);
    expect(w.backendCalls).toContain('select user_roles');
  });
});
