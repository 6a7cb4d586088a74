// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { invalidatePermissionCache } from './caches';
import { getEffectivePermissions } from './effectivePermissions';
import { castTables, people, SUPER_ADMIN_EMAILS } from './testing/cast';
import { createFakeWorld } from './testing/fakeWorld';
import { noPermissions, type Account } from './types';

const all = { canView: true, canEdit: true, canComment: true, isTourAdmin: true, isOrgAdmin: true, isSuperAdmin: true, tourRole: 'admin' };
const seen = (canEdit: boolean, canComment: boolean, isTourAdmin: boolean, tourRole: string, isOrgAdmin = false) => ({
  canView: true,
  canEdit,
  canComment,
  isTourAdmin,
  isOrgAdmin,
  isSuperAdmin: false,
  tourRole,
});

afterEach(() => vi.restoreAllMocks());

describe('getEffectivePermissions', () => {
  it.each<[string, Account, string, object]>([
    ['tour admin', people.admin, 't1', seen(true, true, true, 'admin')],
    ['tour editor', people.tourEditor, 't1', seen(true, true, false, 'editor')],
    ['tour commenter', people.commenter, 't1', seen(false, true, false, 'commenter')],
    ['tour viewer', people.viewer, 't1', seen(false, false, false, 'viewer')],
    ['org admin without a tour-member row', people.orgAdmin, 't1', seen(true, true, false, 'viewer', true)],
    ['org admin on a tour of no organisation', people.orgAdmin, 't2', noPermissions()],
    ['artist owner without a tour-member row', people.owner, 't1', noPermissions()],
    ['stranger', people.stranger, 't1', noPermissions()],
    ['listed super administrator', people.listedSuper, 't1', all],
    ['super administrator by a user_roles row', people.roleSuper, 't2', all],
  ])('%s', async (_, who, tourId, expected) => {
    createFakeWorld({ local: castTables(), account: who, superAdminEmails: SUPER_ADMIN_EMAILS });
    await expect(getEffectivePermissions(who.id, tourId)).resolves.toEqual(expected);
  });

  it('answers no permissions without a user or a tour', async () => {
    createFakeWorld({ local: castTables() });
    await expect(getEffectivePermissions('', 't1')).resolves.toEqual(noPermissions());
    await expect(getEffectivePermissions('u-admin', null)).resolves.toEqual(noPermissions());
  });

  it('answers from the memo until it is invalidated', async () => {
    const world = createFakeWorld({ local: castTables(), account: people.viewer });
    await getEffectivePermissions(people.viewer.id, 't1');
    world.local.tour_members.find((row) => row.id === 'tm4')!.tour_role = 'editor';
    await expect(getEffectivePermissions(people.viewer.id, 't1')).resolves.toMatchObject({ tourRole: 'viewer' });
    invalidatePermissionCache();
    await expect(getEffectivePermissions(people.viewer.id, 't1')).resolves.toMatchObject({ tourRole: 'editor', canEdit: true });
  });

  it('logs failing reads and counts them as absent', async () => {
    const world = createFakeWorld({ local: castTables(), account: people.orgAdmin });
    world.throwingEntities.add('TourMember');
    world.throwingEntities.add('Tour');
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(getEffectivePermissions(people.orgAdmin.id, 't1')).resolves.toEqual(noPermissions());
    expect(error.mock.calls.map((call) => call[0])).toEqual(['[permissions] Failed to get tour member:', '[permissions] Failed to get tour:']);
  });
});
