// After sign-in: invitations sent to the user's e-mail become memberships of the account.
import { invalidatePermissionCache } from './caches';
import { online, permissionDeps } from './dependencies';
import { ARTIST_INVITATION_TITLE, artistName, quotedArtistName, sendNotification } from './notifications';
import { normaliseEmail, type Row } from './types';

export const ARTIST_MEMBERSHIP_CHANGED = 'artistMembershipChanged';

async function pendingRows(table: string, columns: string, email: string): Promise<Row[]> {
  const { data, error } = await permissionDeps().backend.select(table, columns, { eq: { invited_email: email, user_id: null } });
  if (error) throw new Error(error.message);
  return data ?? [];
}

async function claim(table: string, rowId: unknown, userId: string): Promise<boolean> {
  const { error } = await permissionDeps().backend.update(table, { user_id: userId, invited_email: null }, { eq: { id: String(rowId), user_id: null } });
  if (error) {
    console.error('[claimPendingInvites] Could not claim ' + table + ' invitation:', error.message);
    return false;
  }
  return true;
}

async function claimArtistInvites(userId: string, email: string): Promise<void> {
  const rows = await pendingRows('artist_members', 'id, artist_id, role', email);
  for (const row of rows) {
    if (!(await claim('artist_members', row.id, userId))) continue;
    // The artist becomes readable to the user only once the membership is theirs.
    const name = await artistName(String(row.artist_id));
    await sendNotification(userId, ARTIST_INVITATION_TITLE, "You've been added to " + quotedArtistName(name) + ' as ' + String(row.role ?? 'viewer'));
  }
  if (rows.length > 0) {
    window.dispatchEvent(new CustomEvent(ARTIST_MEMBERSHIP_CHANGED, { detail: { eventType: 'claimed', count: rows.length, userId } }));
  }
}

async function claimTourInvites(userId: string, email: string): Promise<void> {
  for (const row of await pendingRows('tour_members', 'id', email)) await claim('tour_members', row.id, userId);
}

export async function claimPendingInvites(): Promise<void> {
  if (!online()) return;
  try {
    const user = await permissionDeps().backendUser();
    const email = normaliseEmail(user?.email);
    if (!user?.id || !email) {
      console.warn('[claimPendingInvites] No user email found');
      return;
    }
    try {
      await claimArtistInvites(user.id, email);
    } catch (error) {
      console.error('[claimPendingInvites] Artist invitations failed:', error);
    }
    try {
      await claimTourInvites(user.id, email);
    } catch (error) {
      console.error('[claimPendingInvites] Tour invitations failed:', error);
    }
    invalidatePermissionCache();
  } catch (error) {
    console.error('[claimPendingInvites] Failed:', error);
  }
}
