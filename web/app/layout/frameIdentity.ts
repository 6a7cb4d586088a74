// Who the signed-in user is to the frame: the administrator and team-owner flags, the unread count,
// and the membership events that make the cached identity stale.
import { writeUserCache, type FrameIdentity } from './frameSession';
import type { FrameServices, FrameUser, RealtimeChangePayload } from './frameTypes';

export function normalisedEmail(email: unknown): string {
  return typeof email === 'string' ? email.trim().toLowerCase() : '';
}

export function isSuperAdminEmail(email: unknown, superAdminEmails: readonly string[]): boolean {
  const normalised = normalisedEmail(email);
  return normalised !== '' && superAdminEmails.some((address) => normalisedEmail(address) === normalised);
}

/**
 * Step 2 of opening the frame: reads the user, starts the invite claim and the first synchronisation
 * without waiting, and works out both flags. The cache entry is written with `startedAt`.
 */
export async function loadFrameIdentity(services: FrameServices, startedAt: number): Promise<FrameIdentity> {
  const user = await services.me();
  void services.claimPendingInvites().catch(() => undefined);
  const online = services.canReachNetwork();
  if (online) void services.syncAllUserData(user.id).catch(() => undefined);

  const superAdmin = isSuperAdminEmail(user.email, services.superAdminEmails());
  let isAdmin = user.role === 'admin' || superAdmin;
  let isTeamOwner = superAdmin;
  try {
    isTeamOwner = (await services.teamsOwnedBy(user.id)).length > 0 || superAdmin;
  } catch {
    // A failing query leaves only the super-administrator test.
  }
  if (!isAdmin && online) {
    try {
      const answer = await services.checkUserAdminStatus();
      if (answer.error) console.warn('[Layout] Admin status check failed:', answer.error.message ?? answer.error);
      else if ((answer.data as { is_admin?: unknown } | null)?.is_admin === true) isAdmin = true;
    } catch (error) {
      console.warn('[Layout] Admin status check failed:', error);
    }
  }
  const identity = { user, isAdmin, isTeamOwner };
  writeUserCache(identity, startedAt);
  return identity;
}

/** The recipient whose unread messages the badge counts: the shared inbox "admin" for administrators. */
export function unreadRecipient(user: FrameUser, isAdmin: boolean): string | null {
  if (isAdmin || user.role === 'admin') return 'admin';
  return typeof user.email === 'string' && user.email ? user.email : null;
}

export async function countUnread(services: FrameServices, user: FrameUser, isAdmin: boolean): Promise<number> {
  const recipient = unreadRecipient(user, isAdmin);
  if (!recipient) return 0;
  return (await services.unreadMessagesFor(recipient)).length;
}

export interface MembershipChange {
  eventType: RealtimeChangePayload['eventType'];
  record: Record<string, unknown> | null;
  userId: string;
}

/** A change of the user's own membership rows: the new row, or the old one on delete. */
export function ownMembershipChange(payload: RealtimeChangePayload, userId: string): MembershipChange {
  return {
    eventType: payload.eventType,
    record: payload.eventType === 'DELETE' ? payload.old : payload.new,
    userId,
  };
}

/** An insert of any membership row concerns the user only when it invites the user's e-mail. */
export function invitationFor(payload: RealtimeChangePayload, user: { id: string; email?: unknown }): MembershipChange | null {
  const invited = normalisedEmail(payload.new?.invited_email);
  if (!invited || invited !== normalisedEmail(user.email)) return null;
  return { eventType: 'INSERT', record: payload.new, userId: user.id };
}
