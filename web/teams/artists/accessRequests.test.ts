// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  PENDING_REQUEST_EXISTS,
  PENDING_REQUEST_MESSAGE,
  approveRequest,
  resolveRequest,
  sendAccessRequest,
  visibleRequests,
} from './accessRequests';
import type { AccessRequest } from './artistTypes';
import { memoryPort } from './testing';

const user = { id: 'u1', email: 'Me@Example.com', full_name: 'Mary Smith' };
const artist = { id: 'a1', name: 'The Band' };

describe('sending an access request', () => {
  it.each([
    ['a pending request of the same user', { status: 'pending', requester_user_email: 'me@example.com' }, true],
    ['a request without status (counts as pending)', { requester_user_email: ' ME@example.com ' }, true],
    ['an approved request of the same user', { status: 'approved', requester_user_email: 'me@example.com' }, false],
    ['a denied request of the same user', { status: 'denied', requester_user_email: 'me@example.com' }, false],
    ["another user's pending request", { status: 'pending', requester_user_email: 'other@example.com' }, false],
  ])('next to %s: refused = %s', async (_case, existing, refused) => {
    const requests = memoryPort<AccessRequest>([{ id: 'r0', created_at: '', updated_at: '', artist_id: 'a1', ...existing }]);
    const sending = sendAccessRequest(requests, user, artist, 'editor', 'Please');
    if (refused) {
      await expect(sending).rejects.toMatchObject({ code: PENDING_REQUEST_EXISTS, message: PENDING_REQUEST_MESSAGE });
      expect(requests.rows).toHaveLength(1);
    } else {
      await sending;
      expect(requests.rows).toHaveLength(2);
    }
  });

  it('writes the request without a status, with the requester and the artist', async () => {
    const requests = memoryPort<AccessRequest>();
    await sendAccessRequest(requests, user, artist, 'viewer', '');
    expect(requests.rows[0]).toMatchObject({
      artist_id: 'a1',
      artist_name: 'The Band',
      requester_user_email: 'Me@Example.com',
      requester_user_name: 'Mary Smith',
      requested_role: 'viewer',
      message: '',
    });
    expect(requests.rows[0]).not.toHaveProperty('status');
  });
});

describe('requests shown on the access-request tab', () => {
  const requests = [
    { id: 'r1', artist_id: 'mine' },
    { id: 'r2', artist_id: 'theirs' },
  ] as AccessRequest[];
  const artists = [
    { id: 'mine', owner_email: 'ADMIN@example.com' },
    { id: 'theirs', owner_email: 'other@example.com' },
  ];
  it.each([
    ['a super administrator by address', { email: 'Boss@example.com', role: 'user' }, ['r1', 'r2']],
    ['a developer', { email: 'dev@example.com', role: 'developer' }, ['r1', 'r2']],
    ['an administrator (own artists only)', { email: 'admin@example.com', role: 'admin' }, ['r1']],
    ['an ordinary user, even an owner', { email: 'admin@example.com', role: 'user' }, []],
  ])('%s', (_case, who, ids) => {
    const shown = visibleRequests({ id: 'x', ...who }, requests, artists, ['boss@example.com']);
    expect(shown.map((request) => request.id)).toEqual(ids);
  });
});

describe('resolving a request', () => {
  const now = new Date('2027-01-02T03:04:05.000Z');
  const request = {
    id: 'r1',
    created_at: '',
    updated_at: '',
    artist_id: 'a1',
    artist_name: 'The Band',
    requester_user_email: 'fan@example.com',
    requester_user_name: 'Fan',
    requested_role: 'editor',
    status: 'pending',
  };

  it('approving grants the requested level and marks the request approved', async () => {
    const grants = memoryPort<Record<string, unknown> & { id: string }>();
    const requests = memoryPort<AccessRequest>([request]);
    await approveRequest({ grants: grants as never, requests }, request, 'owner@example.com', now);
    expect(grants.rows).toEqual([
      expect.objectContaining({
        user_email: 'fan@example.com',
        user_name: 'Fan',
        artist_id: 'a1',
        artist_name: 'The Band',
        permission_level: 'editor',
        assigned_by_email: 'owner@example.com',
      }),
    ]);
    expect(requests.rows[0]).toMatchObject({ status: 'approved', resolved_at: now.toISOString(), resolved_by_user_email: 'owner@example.com' });
  });

  it('a failing grant leaves the request pending', async () => {
    const grants = memoryPort<Record<string, unknown> & { id: string }>();
    grants.create = async () => Promise.reject(new Error('denied'));
    const requests = memoryPort<AccessRequest>([request]);
    await expect(approveRequest({ grants: grants as never, requests }, request, 'owner@example.com', now)).rejects.toThrow('denied');
    expect(requests.rows[0].status).toBe('pending');
  });

  it('denying marks the request denied, with no grant', async () => {
    const requests = memoryPort<AccessRequest>([request]);
    await resolveRequest(requests, request, 'denied', 'owner@example.com', now);
    expect(requests.rows[0]).toMatchObject({ status: 'denied', resolved_at: now.toISOString() });
  });
});
