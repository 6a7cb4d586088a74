// Reading the invitations addressed to the signed-in user and answering them through the backend's
// procedures, which check the address and write grant, membership and notices together.
import { supabase } from '../../app/wiring/appClient';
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
  const { data, error } = await supabase.from('invitations').select('*').eq('status', 'pending').order('created_at', { ascending: false });
  if (error) throw new Error(error.message);
  return ((data ?? []) as InvitationRow[]).filter((row) => addressedTo(row, email));
}

export async function invitationByToken(token: string): Promise<{ invitation: InvitationRow; teamName: string | null } | null> {
  const { data, error } = await supabase.from('invitations').select('*').eq('token', token).eq('status', 'pending').maybeSingle();
  if (error) throw new Error(error.message);
  if (!data) return null;
  const invitation = data as InvitationRow;
  const team = invitation.team_id ? await supabase.from('teams').select('name').eq('id', invitation.team_id).maybeSingle() : null;
  return { invitation, teamName: (team?.data as { name?: string } | null)?.name ?? null };
}

async function call(name: string, args: Record<string, string>): Promise<void> {
  const { error } = await supabase.rpc(name, args);
  if (error) throw new Error(error.message);
}

export const acceptInvitation = (id: string, source: 'invites' | 'join_team') => call('accept_team_invitation', { p_invitation_id: id, p_source: source });
export const declineInvitation = (id: string) => call('decline_team_invitation', { p_invitation_id: id });
