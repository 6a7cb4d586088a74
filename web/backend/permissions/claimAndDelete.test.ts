import { afterEach, describe, expect, it, vi } from 'vitest';
import { adminDeleteUser } from './adminDeleteUser';
import { claimPendingInvites } from './claimPendingInvites';
import { castTables, people } from './testing/cast';
import { createFakeWorld } from './testing/fakeWorld';

afterEach(() => vi.restoreAllMocks());

describe('claimPendingInvites', () => {
  function invitedWorld() {
    const server = castTables();
    server.artist_members.push({ id: 'm-inv', artist_id: 'a1', user_id: null, role: 'editor', invited_email: 'stranger@example.com' });
    server.tour_members.push({ id: 'tm-inv', tour_id: 't1', user_id: null, tour_role: 'viewer', invited_email: 'stranger@example.com' });
    return createFakeWorld({ server, account: { id: 'u-stranger', email: 'Stranger@Example.com' } });
  }

  it('claims artist and tour invitations, notifies and announces the change', async () => {
    const w = invitedWorld();
    const events: unknown[] = [];
    const listener = (event: Event) => events.push((event as CustomEvent).detail);
    window.addEventListener('artistMembershipChanged', listener);
    try {
      await claimPendingInvites();
    } finally {
      window.removeEventListener('artistMembershipChanged', listener);
    }
    expect(w.server.artist_members.find((row) => row.id === 'm-inv')).toMatchObject({ user_id: 'u-stranger', invited_email: null });
    expect(w.server.tour_members.find((row) => row.id === 'tm-inv')).toMatchObject({ user_id: 'u-stranger', invited_email: null });
    expect(w.server.notifications).toEqual([
      expect.objectContaining({ user_id: 'u-stranger', title: 'Artist Invitation', message: 'You\'ve been added to "Nova" as editor', link: '/', is_read: false }),
    ]);
    expect(events).toEqual([{ eventType: 'claimed', count: 1, userId: 'u-stranger' }]);
  });

  it('does nothing offline and never throws', async () => {
    const w = invitedWorld();
    w.state.online = false;
    await expect(claimPendingInvites()).resolves.toBeUndefined();
    expect(w.backendCalls).toEqual([]);
    w.state.online = true;
    w.failingTables.add('artist_members');
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(claimPendingInvites()).resolves.toBeUndefined();
    expect(w.server.tour_members.find((row) => row.id === 'tm-inv')).toMatchObject({ user_id: 'u-stranger' });
  });

  it('logs and stops without an e-mail', async () => {
    createFakeWorld({ account: { id: 'u1', email: null } });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await claimPendingInvites();
    expect(warn).toHaveBeenCalledWith('[claimPendingInvites] No user email found');
  });
});

describe('adminDeleteUser', () => {
  it('posts the target with the session token', async () => {
    const w = createFakeWorld({ account: people.admin });
    await expect(adminDeleteUser('u-viewer')).resolves.toEqual({ success: true });
    expect(w.postFunction).toHaveBeenCalledWith('admin-delete-user', 'token-of-u-admin', { targetUserId: 'u-viewer' });
  });

  it.each([
    ['no session', null, undefined, 'Not authenticated'],
    ['an error reply', people.admin, { ok: false, status: 403, body: { error: 'Only administrators can delete users' } }, 'Only administrators can delete users'],
    ['details only', people.admin, { ok: false, status: 500, body: { details: 'database down' } }, 'database down'],
    ['a bare status', people.admin, { ok: false, status: 502, body: null }, 'HTTP 502'],
    ['an OK reply carrying an error', people.admin, { ok: true, status: 200, body: { error: 'User not found' } }, 'User not found'],
  ])('fails with %s', async (_, who, reply, message) => {
    const w = createFakeWorld({ account: who });
    if (reply) w.postFunction.mockResolvedValue(reply);
    await expect(adminDeleteUser('u-viewer')).rejects.toThrow(message);
  });
});
