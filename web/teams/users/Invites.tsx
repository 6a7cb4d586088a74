// The signed-in user's pending team invitations, to accept or decline.
import { Mail } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { navigateToPage } from '../../app/navigation/navigateToPage';
import { Button } from '../../foundation/ui/button';
import { Card } from '../../foundation/ui/card';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { clearHydrationState } from '../../store/entities';
import { useCurrentUser } from '../currentUser';
import { PageColumn } from '../pageParts';
import { acceptInvitation, declineInvitation, pendingInvitationsFor, type InvitationRow } from './invitationAnswers';

export default function Invites() {
  const { user } = useCurrentUser();
  const [invites, setInvites] = useState<InvitationRow[] | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const reload = useCallback(async () => {
    if (!user?.email) return;
    try {
      setInvites(await pendingInvitationsFor(user.email));
    } catch (error) {
      console.error('[Invites] Reading invitations failed:', error);
      setInvites([]);
    }
  }, [user]);
  useEffect(() => {
    void reload();
  }, [reload]);
  if (!user || !invites) return <SpinnerScreen text="Loading invites..." />;

  const answer = async (invite: InvitationRow, action: () => Promise<void>) => {
    setBusy(invite.id);
    try {
      await action();
      clearHydrationState(['artist_permissions', 'team_members', 'notifications', 'invitations']);
    } catch (error) {
      console.error('[Invites] Answering the invitation failed:', error);
    } finally {
      setBusy(null);
      await reload();
    }
  };

  return (
    <PageColumn title="TEAM INVITES">
      {invites.length === 0 ? (
        <Card className="flex flex-col items-center gap-2 p-10 text-center">
          <Mail className="h-10 w-10 text-muted-foreground" aria-hidden />
          <h2 className="text-lg font-semibold">No Pending Invites</h2>
          <p className="text-sm text-muted-foreground">You don&apos;t have any pending team invitations</p>
        </Card>
      ) : invites.map((invite) => (
        <Card key={invite.id} className="flex flex-col gap-2 p-5" data-testid="invite-card">
          <h2 className="text-lg font-semibold">Artist Access: {invite.artist_name || 'Team'}</h2>
          <p className="text-sm text-muted-foreground">Invited by: {invite.invited_by_name || invite.invited_by_user_id}</p>
          <p className="text-sm">Role: {invite.invited_role}</p>
          <p className="text-sm">Modules: {(invite.allowed_modules ?? []).join(', ')}</p>
          <div className="flex gap-2 pt-2">
            <Button disabled={busy === invite.id} onClick={() => void answer(invite, () => acceptInvitation(invite.id, 'invites'))}>Accept</Button>
            <Button variant="secondary" disabled={busy === invite.id} onClick={() => void answer(invite, () => declineInvitation(invite.id))}>Decline</Button>
          </div>
        </Card>
      ))}
      <Button variant="ghost" className="self-center" onClick={() => navigateToPage('Index')}>Back to Home</Button>
    </PageColumn>
  );
}
