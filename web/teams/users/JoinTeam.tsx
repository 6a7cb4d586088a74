// The page behind an invitation mail's link: the invitation its token names, accepted by the invited
// address (compared trimmed and without case) through the backend.
import { useEffect, useState } from 'react';
import { getUrlParams } from '../../app/navigation/urlParams';
import { navigateToPage, navigateToPath } from '../../app/navigation/navigateToPage';
import { pagePath } from '../../app/navigation/pagePath';
import { landingReturningTo } from '../../app/navigation/returnPath';
import { Button } from '../../foundation/ui/button';
import { Card } from '../../foundation/ui/card';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { auth } from '../../app/wiring/auth';
import { clearHydrationState } from '../../store/entities';
import type { PageUser } from '../currentUser';
import { acceptInvitation, addressedTo, invitationByToken, type InvitationRow } from './invitationAnswers';

type View =
  | { kind: 'loading' }
  | { kind: 'invalid' }
  | { kind: 'signedOut' }
  | { kind: 'notFound' }
  | { kind: 'invitation'; invitation: InvitationRow; teamName: string | null };

function Notice({ title, text, children }: { title: string; text: string; children?: React.ReactNode }) {
  return (
    <div className="mx-auto max-w-md px-4 py-16">
      <Card className="flex flex-col items-center gap-3 p-8 text-center">
        <h1 className="text-xl font-semibold">{title}</h1>
        <p className="text-sm text-muted-foreground">{text}</p>
        {children}
      </Card>
    </div>
  );
}

export default function JoinTeam() {
  const [view, setView] = useState<View>({ kind: 'loading' });
  const [joining, setJoining] = useState(false);
  const token = getUrlParams().get('token') ?? '';

  useEffect(() => {
    if (!token) {
      setView({ kind: 'invalid' });
      return;
    }
    void (async () => {
      if (!(await auth.isAuthenticated().catch(() => false))) {
        setView({ kind: 'signedOut' });
        return;
      }
      try {
        const user = (await auth.me()) as PageUser;
        const found = await invitationByToken(token);
        if (!found || !addressedTo(found.invitation, user.email)) setView({ kind: 'notFound' });
        else setView({ kind: 'invitation', ...found });
      } catch (error) {
        console.error('[JoinTeam] Reading the invitation failed:', error);
        setView({ kind: 'notFound' });
      }
    })();
  }, [token]);

  if (view.kind === 'loading') return <SpinnerScreen text="Loading invitation..." />;
  if (view.kind === 'invalid') {
    return <Notice title="Invalid Invite Link" text="This invite link is not valid. Please check your email or contact the person who invited you." />;
  }
  if (view.kind === 'signedOut') {
    return (
      <Notice title="Sign Up to Join Team" text="You've been invited to join a team. Please sign up or log in to continue.">
        <Button onClick={() => navigateToPath(landingReturningTo(`${pagePath('JoinTeam')}?token=${encodeURIComponent(token)}`))}>
          Sign Up / Log In
        </Button>
      </Notice>
    );
  }
  if (view.kind === 'notFound') return <Notice title="Invite Not Found" text="This invite has expired or has already been accepted." />;

  const { invitation, teamName } = view;
  const join = async () => {
    setJoining(true);
    try {
      await acceptInvitation(invitation.id, 'join_team');
      clearHydrationState(['artists', 'artist_permissions', 'team_members', 'notifications', 'invitations']);
      navigateToPage('Index');
    } catch (error) {
      console.error('[JoinTeam] Joining failed:', error);
      setJoining(false);
    }
  };
  return (
    <div className="mx-auto max-w-md px-4 py-16">
      <Card className="flex flex-col items-center gap-3 p-8 text-center">
        <h1 className="text-xl font-semibold">Team Invitation</h1>
        <p className="text-sm text-muted-foreground">You&apos;ve been invited to join:</p>
        <p className="text-2xl font-bold">{teamName || 'Team'}</p>
        <p className="text-sm text-muted-foreground">Invited by: {invitation.invited_by_name || 'Team admin'}</p>
        <p className="text-sm">Role: {invitation.invited_role}</p>
        <Button disabled={joining} onClick={() => void join()}>Accept &amp; Join Team</Button>
      </Card>
    </div>
  );
}
