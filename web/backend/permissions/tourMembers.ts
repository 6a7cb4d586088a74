// Tour members: who belongs to a tour and with which role.
import { dataOrThrow } from './backendTables';
import { invalidatePermissionCache } from './caches';
import { online, permissionDeps } from './dependencies';
import { firstRow, requireOnline, storeThenBackend } from './fallback';
import { newId } from './ids';
import { invitationMail, inviterName, mailInvitation, type InvitationNotice } from './invitationMail';
import { normaliseEmail, type Row } from './types';

// The local copy keeps updated_at so a later edit is based on the server's version.
const TOUR_MEMBER_COLUMNS = 'id, tour_id, user_id, tour_role, invited_email, created_at, updated_at';

export async function getTourMembers(tourId: string): Promise<Row[]> {
  const deps = permissionDeps();
  try {
    const local = await deps.entities.TourMember.filter({ tour_id: tourId });
    if (local.length > 0) return local;
  } catch (error) {
    console.warn('[Permissions] Local tour members could not be read:', error);
  }
  if (!online()) return [];
  const { data, error } = await deps.backend.select('tour_members', TOUR_MEMBER_COLUMNS, { eq: { tour_id: tourId } });
  if (error) {
    console.error('getTourMembers error:', error);
    return [];
  }
  const rows = (data ?? []).map((row) => ({ ...row, tour_id: tourId }));
  await deps.local.remember('tour_members', rows).catch((failure: unknown) => console.warn('[Permissions] Could not keep tour members locally:', failure));
  return rows;
}

async function localMemberRow(tourId: string, userId: string): Promise<Row> {
  const row = (await permissionDeps().entities.TourMember.filter({ tour_id: tourId, user_id: userId }))[0];
  if (!row) throw new Error('No local tour member row');
  return row;
}

export async function assignUserToTour(tourId: string, userId: string, role = 'viewer'): Promise<void> {
  const deps = permissionDeps();
  await storeThenBackend(
    () => deps.entities.TourMember.create({ tour_id: tourId, user_id: userId, tour_role: role }),
    'Assigning users requires internet connection',
    async () => {
      // An existing membership keeps its id; the conflict keys then only change its role.
      const existing = await firstRow(deps.backend.select('tour_members', 'id', { eq: { tour_id: tourId, user_id: userId } }, 1));
      return deps.backend.upsert('tour_members', { id: existing?.id ?? newId(), tour_id: tourId, user_id: userId, tour_role: role }, 'tour_id,user_id');
    },
  );
  invalidatePermissionCache();
}

async function tourName(tourId: string): Promise<string | null> {
  const tour = await firstRow(permissionDeps().backend.select('tours', 'name', { eq: { id: tourId } }, 1)).catch(() => null);
  return typeof tour?.name === 'string' && tour.name ? tour.name : null;
}

/**
 * Invites an address to a tour: a membership without a user that the person claims with their own
 * account after signing in (claimPendingInvites). Whether the address has an account is not asked. The
 * address is told by mail; the answer says whether the mail went out.
 */
export async function inviteToTour(tourId: string, email: string, role = 'viewer'): Promise<Row & { notice: InvitationNotice }> {
  requireOnline('Inviting users requires internet connection');
  const deps = permissionDeps();
  const invitedEmail = normaliseEmail(email);
  if (!invitedEmail) throw new Error('An e-mail address is required');
  const pending = dataOrThrow(await deps.backend.select('tour_members', 'id', { eq: { tour_id: tourId, invited_email: invitedEmail } }, 1));
  if (pending && pending.length > 0) throw new Error(email.trim() + ' has already been invited to this tour');
  const row: Row = { id: newId(), tour_id: tourId, tour_role: role, invited_email: invitedEmail };
  const created = dataOrThrow(await deps.backend.insert('tour_members', [row], TOUR_MEMBER_COLUMNS))?.[0] ?? row;
  await deps.local.remember('tour_members', [created]).catch((failure: unknown) => console.warn('[Permissions] Could not keep the invitation locally:', failure));
  invalidatePermissionCache();
  const name = await tourName(tourId);
  const mail = invitationMail({ to: invitedEmail, inviter: await inviterName(), place: name ? 'the tour ' + name : 'a tour', role, siteAddress: deps.siteAddress() });
  return { ...created, notice: { knownAccount: false, ...(await mailInvitation(mail)) } };
}

/** How a person came onto a tour: added at once, or invited to claim it with their own account. */
export type TourAddition = { kind: 'added'; userId: string } | { kind: 'invited'; invitedEmail: string; notice: InvitationNotice };

/**
 * Adds a person to a tour by e-mail. A member of the tour's own artist is added at once (they already
 * joined that artist); anyone else, including people of the caller's other artists, is invited.
 */
export async function addPersonToTour(tourId: string, email: string, role: string, artistMembers: ReadonlyArray<{ user_id?: unknown; profile_email?: unknown }>): Promise<TourAddition> {
  const wanted = normaliseEmail(email);
  const member = artistMembers.find((candidate) => typeof candidate.user_id === 'string' && candidate.user_id && normaliseEmail(candidate.profile_email) === wanted);
  if (member) {
    await assignUserToTour(tourId, member.user_id as string, role);
    return { kind: 'added', userId: member.user_id as string };
  }
  const invitation = await inviteToTour(tourId, email, role);
  return { kind: 'invited', invitedEmail: String(invitation.invited_email ?? wanted), notice: invitation.notice };
}

/**
 * Which membership a change is for: its row, or the row of its user. A pending invitation has no user yet, so
 * it is named by its row.
 */
type Membership = { id: string } | { user_id: string };

async function localRowId(tourId: string, member: Membership): Promise<string> {
  return 'id' in member ? member.id : String((await localMemberRow(tourId, member.user_id)).id);
}

async function removeMembership(tourId: string, member: Membership): Promise<void> {
  const deps = permissionDeps();
  await storeThenBackend(
    async () => deps.entities.TourMember.delete(await localRowId(tourId, member)),
    'Removing users requires internet connection',
    () => deps.backend.remove('tour_members', { eq: { tour_id: tourId, ...member } }),
  );
  invalidatePermissionCache();
}

async function changeMembershipRole(tourId: string, member: Membership, role: string): Promise<void> {
  const deps = permissionDeps();
  await storeThenBackend(
    async () => deps.entities.TourMember.update(await localRowId(tourId, member), { tour_role: role }),
    'Updating roles requires internet connection',
    () => deps.backend.update('tour_members', { tour_role: role }, { eq: { tour_id: tourId, ...member } }),
  );
  invalidatePermissionCache();
}

export const removeUserFromTour = (tourId: string, userId: string): Promise<void> => removeMembership(tourId, { user_id: userId });

export const updateTourMemberRole = (tourId: string, userId: string, role: string): Promise<void> => changeMembershipRole(tourId, { user_id: userId }, role);

/** Removes one membership row: a member, or an invitation nobody has claimed yet (withdrawn). */
export const removeTourMember = (tourId: string, memberId: string): Promise<void> => removeMembership(tourId, { id: memberId });

/** Changes the role of one membership row; an invitation keeps the new role for whoever claims it. */
export const changeTourMemberRole = (tourId: string, memberId: string, role: string): Promise<void> => changeMembershipRole(tourId, { id: memberId }, role);
