// Reading the invitations addressed to the signed-in user and answering them through the backend's
// procedures, which check the address and write grant, membership and notices together.
import { orThrow, remoteActions } from '../../backend/remoteActions';
import type { Row } from '../../store/remote';
import { sameEmail } from '../../foundation/textKeys';

export interface InvitationRow {
  id: string;
  team_id?: string | null;
  invited_email?: string | null;
  invited_role?: string | null;
  invited_by_user_id?: string | null;
  invited_by_name?: string | null;
  status?: string | null;
  artist_name?: string | null;
  allowed_modules?: string[] | null;
}

/** Addresses are compared trimmed and without case. */
export function addressedTo(invitation: InvitationRow, email: string | null | undefined): boolean {
  return sameEmail(invitation.invited_email, email);
}

export async function pendingInvitationsFor(email: string): Promise<InvitationRow[]> {
  const found = orThrow(await remoteActions.read<InvitationRow>('invitations', { equals: { status: 'pending' }, order: { field: 'created_at', ascending: false } }, 'Loading invitations'));
  return (found ?? []).filter((row) => addressedTo(row, email));
}

export async function invitationByToken(token: string): Promise<{ invitation: InvitationRow; teamName: string | null } | null> {
  const found = orThrow(await remoteActions.read<InvitationRow>('invitations', { equals: { token, status: 'pending' }, limit: 1 }, 'Loading the invitation'));
  const invitation = found?.[0];
  if (!invitation) return null;
  const team = invitation.team_id ? await remoteActions.readOne<Row>('teams', invitation.team_id, 'name', 'Loading the invitation') : null;
  return { invitation, teamName: (team?.data as { name?: string } | null)?.name ?? null };
}

async function call(name: string, args: Record<string, string>): Promise<void> {
  orThrow(await remoteActions.call(name, args, 'Answering the invitation'));
}

export const acceptInvitation = (id: string, source: 'invites' | 'join_team') => call('accept_team_invitation', { p_invitation_id: id, p_source: source });
export const declineInvitation = (id: string) => call('decline_team_invitation', { p_invitation_id: id });
