// Artist access requests: sending one (never a second pending one), who sees which, and resolving them.
import type { AccessRequest, Artist, CurrentUser, Grant } from './artistTypes';
import type { RecordPort } from './artistStore';
import { sameEmail } from '../../foundation/textKeys';

export const PENDING_REQUEST_EXISTS = 'PENDING_REQUEST_EXISTS';
export const PENDING_REQUEST_MESSAGE = 'You already have a pending request for this artist.';

/** The refusal of a second pending request of one user for one artist. */
export class PendingRequestExistsError extends Error {
  readonly code = PENDING_REQUEST_EXISTS;
  constructor() {
    super(PENDING_REQUEST_MESSAGE);
    this.name = 'PendingRequestExistsError';
  }
}

export type RequestedRole = 'viewer' | 'editor';

/** A request without a status counts as pending (the backend gives new ones "pending"). */
export function isPending(request: AccessRequest): boolean {
  return (request.status ?? 'pending') === 'pending';
}

/** Creates the user's request for the artist unless one is still pending. */
export async function sendAccessRequest(
  requests: RecordPort<AccessRequest>,
  user: CurrentUser,
  artist: Pick<Artist, 'id' | 'name'>,
  role: RequestedRole,
  message: string,
): Promise<AccessRequest> {
  const existing = await requests.filter({ artist_id: artist.id });
  if (existing.some((request) => isPending(request) && sameEmail(request.requester_user_email, user.email))) {
    throw new PendingRequestExistsError();
  }
  return requests.create({
    artist_id: artist.id,
    artist_name: artist.name ?? null,
    requester_user_email: user.email,
    requester_user_name: user.full_name ?? null,
    requested_role: role,
    message,
  });
}

/**
 * The requests the access-request tab lists: every request for super administrators and developers,
 * the requests for artists the user owns for platform administrators, none for anybody else.
 */
export function visibleRequests(
  user: CurrentUser,
  requests: readonly AccessRequest[],
  artists: readonly Pick<Artist, 'id' | 'owner_email'>[],
  superAdminEmails: readonly string[],
): AccessRequest[] {
  if (superAdminEmails.some((address) => sameEmail(address, user.email)) || user.role === 'developer') return [...requests];
  if (user.role !== 'admin') return [];
  const owned = new Set(artists.filter((artist) => sameEmail(artist.owner_email, user.email)).map((artist) => artist.id));
  return requests.filter((request) => typeof request.artist_id === 'string' && owned.has(request.artist_id));
}

/** Grants the requested role to the requester, then marks the request approved. */
export async function approveRequest(
  ports: { grants: RecordPort<Grant>; requests: RecordPort<AccessRequest> },
  request: AccessRequest,
  approverEmail: string,
  now: Date = new Date(),
): Promise<void> {
  await ports.grants.create({
    user_email: request.requester_user_email as string,
    user_name: request.requester_user_name ?? null,
    artist_id: request.artist_id as string,
    artist_name: request.artist_name ?? null,
    permission_level: request.requested_role as string,
    assigned_by_email: approverEmail,
  });
  await resolveRequest(ports.requests, request, 'approved', approverEmail, now);
}

export async function resolveRequest(
  requests: RecordPort<AccessRequest>,
  request: AccessRequest,
  status: 'approved' | 'denied',
  resolverEmail: string,
  now: Date = new Date(),
): Promise<void> {
  await requests.update(request.id, { status, resolved_at: now.toISOString(), resolved_by_user_email: resolverEmail });
}
