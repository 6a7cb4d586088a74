// Artist members and invitations, and the current user's role on an artist.
import { dataOrThrow } from './backendTables';
import { invalidatePermissionCache } from './caches';
import { currentAccount } from './currentAccount';
import { online, permissionDeps } from './dependencies';
import { firstRow, requireOnline, storeThenBackend } from './fallback';
import { newId } from './ids';
import { invitationMail, inviterName, mailInvitation, type InvitationNotice } from './invitationMail';
import { artistName } from './notifications';
import { isArtistOwner } from './ownership';
import { isSuperAdminAsync } from './superAdmin';
import { normaliseEmail, type ArtistMemberView, type ArtistRole, type Row } from './types';

// updated_at and artist_id too, so that the local copy is a whole row based on the server's version.
const MEMBER_COLUMNS = 'id, artist_id, user_id, role, invited_email, created_at, updated_at';

interface MemberProfile {
  user_id: string;
  email: string | null;
  full_name: string | null;
}

function text(value: unknown): string | null {
  return typeof value === 'string' && value ? value : null;
}

async function memberProfiles(artistId: string, userIds: string[]): Promise<Map<string, MemberProfile>> {
  const { backend } = permissionDeps();
  const byId = new Map<string, MemberProfile>();
  if (userIds.length === 0) return byId;
  const add = (rows: Row[], idField: string) => {
    for (const row of rows) {
      const id = text(row[idField]);
      if (id) byId.set(id, { user_id: id, email: text(row.email), full_name: text(row.full_name) });
    }
  };
  const viaProcedure = await backend.rpc('get_artist_member_profiles', { p_artist_id: artistId });
  if (!viaProcedure.error && Array.isArray(viaProcedure.data)) {
    add(viaProcedure.data as Row[], 'user_id');
    return byId;
  }
  const viaTable = await backend.select('profiles', 'id, email, full_name', { in: { id: userIds } });
  if (viaTable.error) console.warn('[Permissions] Could not read member profiles:', viaTable.error.message);
  add(viaTable.data ?? [], 'id');
  return byId;
}

/** The display fields of a member: the profile's e-mail and name, else the invitation's e-mail. */
export function withProfile(member: Row, profile: MemberProfile | undefined): ArtistMemberView {
  const invited = text(member.invited_email);
  return {
    ...member,
    id: String(member.id),
    profile_email: profile?.email ?? invited ?? null,
    profile_name: profile?.full_name ?? profile?.email ?? invited ?? null,
  };
}

async function localMembers(artistId: string): Promise<ArtistMemberView[]> {
  try {
    const rows = await permissionDeps().entities.ArtistMember.filter({ artist_id: artistId });
    return rows.map((row) => withProfile(row, undefined));
  } catch {
    return [];
  }
}

export async function getArtistMembers(artistId: string): Promise<ArtistMemberView[]> {
  const deps = permissionDeps();
  if (!online()) return localMembers(artistId);
  try {
    const { data, error } = await deps.backend.select('artist_members', MEMBER_COLUMNS, { eq: { artist_id: artistId } });
    if (error?.unanswered) throw new Error(error.message);
    if (error) {
      console.error('[Permissions] Could not read artist members:', error.message);
      return [];
    }
    const rows: Row[] = (data ?? []).map((row) => ({ ...row, artist_id: artistId }));
    if (rows.length === 0) return [];
    const userIds = rows.map((row) => text(row.user_id)).filter((id): id is string => id !== null);
    const profiles = await memberProfiles(artistId, userIds);
    // The display fields are not columns: only the rows themselves are kept locally.
    await deps.local.remember('artist_members', rows).catch((failure: unknown) => console.warn('[Permissions] Could not keep artist members locally:', failure));
    return rows.map((row) => withProfile(row, profiles.get(String(row.user_id))));
  } catch (error) {
    console.warn('[Permissions] Artist members request failed, using local rows:', error);
    return localMembers(artistId);
  }
}

/** A new invitation as `inviteToArtist` answers it: the member row and what the invitee was told. */
export type InvitedMember = Row & { notice: InvitationNotice };

/**
 * Invites an address to an artist: a membership without a user, which the person claims with their own
 * account when they sign in (claimPendingInvites; an open app claims it as soon as it hears of it). Nobody
 * is added by user id: a person joins through an invitation to their e-mail. The address is told by mail.
 */
export async function inviteToArtist(artistId: string, email: string, role = 'viewer'): Promise<InvitedMember> {
  requireOnline('Inviting users requires internet connection');
  const { backend, siteAddress } = permissionDeps();
  const invitedEmail = normaliseEmail(email);
  if (!invitedEmail) throw new Error('An e-mail address is required');

  const invited = dataOrThrow(await backend.select('artist_members', 'id', { eq: { artist_id: artistId, invited_email: invitedEmail } }, 1));
  if (invited && invited.length > 0) throw new Error(email + ' has already been invited to this artist');

  // Only the people the caller already works with are readable: anyone else is simply invited.
  const profile = await firstRow(backend.select('profiles', 'id, email', { sameEmail: { email: invitedEmail } }, 1));
  const profileId = text(profile?.id);
  if (profileId) {
    const member = dataOrThrow(await backend.select('artist_members', 'id', { eq: { artist_id: artistId, user_id: profileId } }, 1));
    if (member && member.length > 0) throw new Error(email + ' is already a member of this artist');
  }

  const row: Row = { id: newId(), artist_id: artistId, role, invited_email: invitedEmail };
  const created = dataOrThrow(await backend.insert('artist_members', [row], MEMBER_COLUMNS))?.[0] ?? row;
  invalidatePermissionCache();
  const place = (await artistName(artistId)) ?? 'an artist';
  const mail = invitationMail({ to: invitedEmail, inviter: await inviterName(), place, role, siteAddress: siteAddress() });
  return { ...created, notice: { knownAccount: profileId !== null, ...(await mailInvitation(mail)) } };
}

export async function removeFromArtist(artistId: string, memberId: string): Promise<void> {
  const deps = permissionDeps();
  await storeThenBackend(
    () => deps.entities.ArtistMember.delete(memberId),
    'Removing users requires internet connection',
    () => deps.backend.remove('artist_members', { eq: { id: memberId, artist_id: artistId } }),
  );
  invalidatePermissionCache();
}

export async function leaveArtist(artistId: string): Promise<void> {
  if (!artistId) throw new Error('artistId is required');
  const deps = permissionDeps();
  const user = await deps.backendUser().catch(() => null);
  if (!user?.id) throw new Error('Not authenticated');
  const artistAnswer = await deps.backend.select('artists', 'id, name, owner_email', { eq: { id: artistId } }, 1);
  const artist = artistAnswer.error ? null : artistAnswer.data?.[0];
  if (!artist) throw new Error('Artist not found');
  if (isArtistOwner(artist, user.email)) {
    throw new Error("You're the owner of " + String(artist.name ?? '') + '. Transfer ownership or delete the artist to remove yourself.');
  }
  const rows = dataOrThrow(await deps.backend.select('artist_members', 'id', { eq: { artist_id: artistId, user_id: user.id } })) ?? [];
  if (rows.length === 0) throw new Error('You are not a member of this artist.');
  await removeFromArtist(artistId, String(rows[0].id));
}

export async function updateArtistMemberRole(artistId: string, memberId: string, role: string): Promise<void> {
  const deps = permissionDeps();
  await storeThenBackend(
    () => deps.entities.ArtistMember.update(memberId, { role }),
    'Updating roles requires internet connection',
    () => deps.backend.update('artist_members', { role }, { eq: { id: memberId, artist_id: artistId } }),
  );
  invalidatePermissionCache();
}

async function attempt<T>(what: string, work: () => Promise<T>): Promise<T | null> {
  try {
    return await work();
  } catch (error) {
    console.warn('[Permissions] ' + what + ' failed:', error);
    return null;
  }
}

async function artistOwnerEmail(artistId: string): Promise<string> {
  const deps = permissionDeps();
  if (online()) {
    const artist = await firstRow(deps.backend.select('artists', 'owner_email', { eq: { id: artistId } }, 1));
    return normaliseEmail(artist?.owner_email);
  }
  return normaliseEmail((await deps.entities.Artist.get(artistId))?.owner_email);
}

async function memberRole(artistId: string, userId: string): Promise<string | null> {
  const deps = permissionDeps();
  const rows = online()
    ? (dataOrThrow(await deps.backend.select('artist_members', 'role', { eq: { artist_id: artistId, user_id: userId } }, 1)) ?? [])
    : (await deps.entities.ArtistMember.filter({ artist_id: artistId, user_id: userId })).filter((row) => row.user_id === userId && row.artist_id === artistId);
  return text(rows[0]?.role);
}

export async function getCurrentUserArtistRole(artistId: string): Promise<ArtistRole | null> {
  const account = await currentAccount();
  const email = normaliseEmail(account?.email);
  if (!account?.id || !email) return null;
  if (await attempt('Super administrator check', () => isSuperAdminAsync(email))) return 'owner';
  if ((await attempt('Artist owner check', () => artistOwnerEmail(artistId))) === email) return 'owner';
  const role = await attempt('Artist member check', () => memberRole(artistId, account.id));
  return role === 'admin' || role === 'editor' || role === 'viewer' ? role : null;
}

export async function canEditArtist(artistId: string): Promise<boolean> {
  const role = await getCurrentUserArtistRole(artistId);
  return role === 'owner' || role === 'admin' || role === 'editor';
}

export async function canCreateTourForArtist(artistId: string): Promise<boolean> {
  const role = await getCurrentUserArtistRole(artistId);
  return role === 'owner' || role === 'admin';
}

export async function canDeleteTourForArtist(artistId: string): Promise<boolean> {
  return canCreateTourForArtist(artistId);
}
