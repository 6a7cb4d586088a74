// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  canCreateTourForArtist,
  canEditArtist,
  getArtistMembers,
  getCurrentUserArtistRole,
  inviteToArtist,
  leaveArtist,
  removeFromArtist,
  updateArtistMemberRole,
} from './artistMembers';
import { castTables, people, SUPER_ADMIN_EMAILS } from './testing/cast';
import { createFakeWorld } from './testing/fakeWorld';
import type { Account } from './types';

afterEach(() => vi.restoreAllMocks());

describe('getArtistMembers', () => {
  const invitedRow = { id: 'm-invited', artist_id: 'a1', user_id: null, role: 'viewer', invited_email: 'new@example.com' };

  it('adds profile e-mail and name from the procedure and keeps the rows locally without them', async () => {
    const server = castTables();
    server.artist_members.push(invitedRow);
    const w = createFakeWorld({ server });
    const members = await getArtistMembers('a1');
    expect(members.map((m) => [m.id, m.profile_email, m.profile_name])).toEqual([
      ['m-admin', 'admin@example.com', 'Ada Admin'],
      ['m-editor', 'editor@example.com', 'editor@example.com'],
      ['m-viewer', null, null],
      ['m-invited', 'new@example.com', 'new@example.com'],
    ]);
    expect(w.local.artist_members).toHaveLength(4);
    expect(w.local.artist_members.some((row) => 'profile_email' in row)).toBe(false);
  });

  it('reads the profiles table when the procedure fails', async () => {
    const w = createFakeWorld({ server: castTables() });
    w.failingTables.add('get_artist_member_profiles');
    expect((await getArtistMembers('a1'))[0]).toMatchObject({ profile_name: 'Ada Admin' });
    expect(w.backendCalls).toContain('select profiles');
  });

  it('offline answers the local members', async () => {
    createFakeWorld({ local: castTables(), online: false });
    expect((await getArtistMembers('a1')).map((m) => m.id)).toEqual(['m-admin', 'm-editor', 'm-viewer']);
  });

  it('answers an empty list on an error reply', async () => {
    const w = createFakeWorld({ local: castTables(), server: castTables() });
    w.failingTables.add('artist_members');
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(getArtistMembers('a1')).resolves.toEqual([]);
  });
});

describe('inviteToArtist', () => {
  it('refuses offline', async () => {
    createFakeWorld({ server: castTables(), online: false });
    await expect(inviteToArtist('a1', 'x@example.com')).rejects.toThrow('Inviting users requires internet connection');
  });

  it('refuses an e-mail already invited, naming it as typed', async () => {
    const server = castTables();
    server.artist_members.push({ id: 'm-inv', artist_id: 'a1', user_id: null, role: 'viewer', invited_email: 'new@example.com' });
    createFakeWorld({ server });
    await expect(inviteToArtist('a1', ' New@Example.com')).rejects.toThrow(' New@Example.com has already been invited to this artist');
  });

  it('refuses an existing member', async () => {
    createFakeWorld({ server: castTables() });
    await expect(inviteToArtist('a1', 'ADMIN@example.com')).rejects.toThrow('ADMIN@example.com is already a member of this artist');
  });

  it('invites an unknown address by e-mail, lower-cased, and mails it the invitation', async () => {
    const w = createFakeWorld({ server: castTables(), account: people.owner });
    w.invokeFunction.mockResolvedValue({ data: { success: true }, error: null });
    const row = await inviteToArtist('a1', 'Fresh@Example.com', 'editor');
    expect(row).toMatchObject({ artist_id: 'a1', role: 'editor', invited_email: 'fresh@example.com', notice: { knownAccount: false, mailed: true, mailProblem: null } });
    expect(w.server.notifications ?? []).toEqual([]);
    const [name, mail] = w.invokeFunction.mock.calls[0];
    expect(name).toBe('send-email');
    expect(mail).toMatchObject({ to: 'fresh@example.com', subject: 'Owner@Example.com invited you to Nova on Tourvane' });
    expect(String(mail.body)).toContain('as editor');
    expect(String(mail.body)).toContain('https://app.example.test');
  });

  it('invites a person the caller already works with too, never naming their account', async () => {
    const w = createFakeWorld({ server: castTables() });
    const row = await inviteToArtist('a1', 'Stranger@example.com');
    expect(row).toMatchObject({ user_id: null, invited_email: 'stranger@example.com', role: 'viewer' });
    expect(w.server.artist_members.find((member) => member.id === row.id)).toMatchObject({ invited_email: 'stranger@example.com' });
    // No mail service: the answer says so instead of claiming a sent mail.
    expect(row.notice).toEqual({ knownAccount: true, mailed: false, mailProblem: 'Function not found' });
  });

  it('does not take an underscore in an address as a wildcard', async () => {
    const server = castTables();
    server.profiles.push({ id: 'u-axb', email: 'axb@example.com' });
    createFakeWorld({ server });
    await expect(inviteToArtist('a1', 'a_b@example.com')).resolves.toMatchObject({ invited_email: 'a_b@example.com' });
  });
});

describe('leaving and changing artist members', () => {
  it.each<[string, string, Account | null, string]>([
    ['no artist id', '', people.viewer, 'artistId is required'],
    ['nobody signed in', 'a1', null, 'Not authenticated'],
    ['an unknown artist', 'zz', people.viewer, 'Artist not found'],
    ['the owner', 'a1', people.owner, "You're the owner of Nova. Transfer ownership or delete the artist to remove yourself."],
    ['a non-member', 'a1', people.stranger, 'You are not a member of this artist.'],
  ])('leaveArtist refuses %s', async (_, artistId, who, message) => {
    createFakeWorld({ server: castTables(), local: castTables(), account: who });
    await expect(leaveArtist(artistId)).rejects.toThrow(message);
  });

  it('leaveArtist removes the membership', async () => {
    const w = createFakeWorld({ server: castTables(), local: castTables(), account: people.viewer });
    await leaveArtist('a1');
    expect(w.local.artist_members.map((row) => row.id)).toEqual(['m-admin', 'm-editor']);
  });

  it.each([
    ['removing', () => removeFromArtist('a1', 'm-viewer'), 'Removing users requires internet connection'],
    ['changing a role', () => updateArtistMemberRole('a1', 'm-viewer', 'editor'), 'Updating roles requires internet connection'],
  ])('%s with a broken local store offline fails with the message', async (_, change, message) => {
    const w = createFakeWorld({ local: castTables(), online: false });
    w.throwingEntities.add('ArtistMember');
    await expect(change()).rejects.toThrow(message);
  });

  it('with a broken local store online changes the backend row', async () => {
    const w = createFakeWorld({ local: castTables(), server: castTables() });
    w.throwingEntities.add('ArtistMember');
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await updateArtistMemberRole('a1', 'm-viewer', 'editor');
    expect(w.server.artist_members.find((row) => row.id === 'm-viewer')?.role).toBe('editor');
    await removeFromArtist('a1', 'm-viewer');
    expect(w.server.artist_members.some((row) => row.id === 'm-viewer')).toBe(false);
  });
});

describe('getCurrentUserArtistRole', () => {
  it.each<[string, Account | null, boolean, string | null, boolean, boolean]>([
    ['the owner online', people.owner, true, 'owner', true, true],
    ['the owner offline (local artist)', people.owner, false, 'owner', true, true],
    ['a listed super administrator', people.listedSuper, true, 'owner', true, true],
    ['a super administrator by role row', people.roleSuper, true, 'owner', true, true],
    ['an admin member', people.admin, true, 'admin', true, true],
    ['an editor member offline', people.editor, false, 'editor', true, false],
    ['a viewer member', people.viewer, true, 'viewer', false, false],
    ['a stranger', people.stranger, true, null, false, false],
    ['a holder of an older grant only', people.legacy, true, null, false, false],
    ['nobody', null, true, null, false, false],
  ])('%s', async (_, who, online, role, canEdit, canCreate) => {
    createFakeWorld({ server: castTables(), local: castTables(), account: who, online, superAdminEmails: SUPER_ADMIN_EMAILS });
    await expect(getCurrentUserArtistRole('a1')).resolves.toBe(role);
    await expect(canEditArtist('a1')).resolves.toBe(canEdit);
    await expect(canCreateTourForArtist('a1')).resolves.toBe(canCreate);
  });
});
