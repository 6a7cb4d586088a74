// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { getEffectivePermissions } from './effectivePermissions';
import { castTables, people } from './testing/cast';
import { createFakeWorld } from './testing/fakeWorld';
import { assignUserToTour, changeTourMemberRole, getTourMembers, removeTourMember, removeUserFromTour, updateTourMemberRole } from './tourMembers';

afterEach(() => vi.restoreAllMocks());

describe('getTourMembers', () => {
  it('answers local rows without asking the backend', async () => {
    const w = createFakeWorld({ local: castTables(), server: castTables() });
    expect((await getTourMembers('t1')).map((row) => row.id)).toEqual(['tm1', 'tm2', 'tm3', 'tm4']);
    expect(w.backendCalls).toEqual([]);
  });

  it('without local rows reads the backend and keeps the rows locally', async () => {
    const w = createFakeWorld({ server: castTables() });
    const rows = await getTourMembers('t1');
    expect(rows.map((row) => row.id)).toEqual(['tm1', 'tm2', 'tm3', 'tm4']);
    expect(w.local.tour_members.map((row) => [row.id, row.tour_id])).toEqual(rows.map((row) => [row.id, 't1']));
  });

  it('offline without local rows answers an empty list', async () => {
    createFakeWorld({ server: castTables(), online: false });
    await expect(getTourMembers('t1')).resolves.toEqual([]);
  });

  it('logs a backend error and answers an empty list', async () => {
    const w = createFakeWorld({ server: castTables() });
    w.failingTables.add('tour_members');
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(getTourMembers('t1')).resolves.toEqual([]);
    expect(error).toHaveBeenCalledWith('getTourMembers error:', expect.anything());
  });
});

describe('changing tour members', () => {
  it('writes through the entity interface and clears the permissions memo', async () => {
    const w = createFakeWorld({ local: castTables(), account: people.stranger });
    await expect(getEffectivePermissions(people.stranger.id, 't1')).resolves.toMatchObject({ canView: false });
    await assignUserToTour('t1', people.stranger.id);
    await expect(getEffectivePermissions(people.stranger.id, 't1')).resolves.toMatchObject({ canView: true, tourRole: 'viewer' });
    await updateTourMemberRole('t1', people.stranger.id, 'editor');
    await expect(getEffectivePermissions(people.stranger.id, 't1')).resolves.toMatchObject({ canEdit: true, tourRole: 'editor' });
    await removeUserFromTour('t1', people.stranger.id);
    await expect(getEffectivePermissions(people.stranger.id, 't1')).resolves.toMatchObject({ canView: false });
    expect(w.backendCalls.filter((call) => call.endsWith('tour_members'))).toEqual([]);
  });

  it.each([
    ['assigning', () => assignUserToTour('t1', 'u-x', 'editor'), 'Assigning users requires internet connection'],
    ['removing', () => removeUserFromTour('t1', 'u-viewer'), 'Removing users requires internet connection'],
    ['changing a role', () => updateTourMemberRole('t1', 'u-viewer', 'admin'), 'Updating roles requires internet connection'],
  ])('%s with a broken local store offline fails with the message', async (_, change, message) => {
    const w = createFakeWorld({ local: castTables(), server: castTables(), online: false });
    w.throwingEntities.add('TourMember');
    await expect(change()).rejects.toThrow(message);
  });

  it('with a broken local store online writes to the backend, keeping an existing row id', async () => {
    const w = createFakeWorld({ local: castTables(), server: castTables() });
    w.throwingEntities.add('TourMember');
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await assignUserToTour('t1', 'u-viewer', 'commenter');
    expect(w.server.tour_members.filter((row) => row.user_id === 'u-viewer')).toEqual([expect.objectContaining({ id: 'tm4', tour_role: 'commenter' })]);
    await updateTourMemberRole('t1', 'u-viewer', 'editor');
    expect(w.server.tour_members.find((row) => row.id === 'tm4')?.tour_role).toBe('editor');
    await removeUserFromTour('t1', 'u-viewer');
    expect(w.server.tour_members.some((row) => row.user_id === 'u-viewer')).toBe(false);
  });

  // An invitation nobody has claimed has no user: it is changed and withdrawn by its row, on the device and,
  // where the device cannot write, on the backend.
  it.each([
    ['through the entity interface', false, 'local'],
    ['on the backend when the local store is broken', true, 'server'],
  ] as const)('an invitation is changed and withdrawn by its row %s', async (_, broken, where) => {
    const invitation = { id: 'tm-invite', tour_id: 't1', user_id: null, invited_email: 'typo@exmaple.com', tour_role: 'viewer' };
    const tables = () => ({ ...castTables(), tour_members: [...castTables().tour_members, invitation] });
    const w = createFakeWorld({ local: tables(), server: tables() });
    if (broken) {
      w.throwingEntities.add('TourMember');
      vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    }
    await changeTourMemberRole('t1', 'tm-invite', 'editor');
    expect(w[where].tour_members.find((row) => row.id === 'tm-invite')?.tour_role).toBe('editor');
    await removeTourMember('t1', 'tm-invite');
    expect(w[where].tour_members.map((row) => row.id)).toEqual(['tm1', 'tm2', 'tm3', 'tm4']);
  });

  it('removing a member the local store does not know asks the backend, whose error is thrown', async () => {
    const w = createFakeWorld({ server: castTables() });
    w.failingTables.add('tour_members');
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await expect(removeUserFromTour('t1', 'u-viewer')).rejects.toThrow('tour_members refused');
  });
});
