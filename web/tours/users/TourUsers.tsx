// The members of one tour: who they are, their tour role, adding people by e-mail and removing them.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, Trash2, UserPlus } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { toast } from '../../foundation/ui/toaster';
import {
  addPersonToTour,
  getArtistMembers,
  getCurrentUserArtistRole,
  getEffectivePermissions,
  getTourMembers,
  changeTourMemberRole,
  isSuperAdmin,
  removeTourMember,
} from '../../backend/permissions';
import { appClient } from '../../app/wiring/appClient';
import { PENDING_MEMBER_NOTE, invitationOutcome } from '../../teams/invitations/invitationTexts';
import { useCurrentUser } from '../detail/tourData';
import { ROLE_BADGES, ROLE_LABELS, mayManageMembers, memberInitial } from './memberRules';

interface MemberView {
  id: string;
  user_id: string | null;
  tour_role: string;
  email: string;
  full_name: string | null;
}

async function profileOf(userId: string): Promise<{ email: string; full_name: string | null }> {
  try {
    const profile = await appClient.entities.User.get(userId);
    if (profile) return { email: String(profile.email ?? 'Unknown'), full_name: typeof profile.full_name === 'string' ? profile.full_name : null };
  } catch (error) {
    console.warn('[TourUsers] Profile not readable:', error instanceof Error ? error.message : error);
  }
  return { email: 'Unknown', full_name: null };
}

export default function TourUsers() {
  const [params] = useSearchParams();
  const tourId = params.get('id') ?? '';
  const user = useCurrentUser();
  const userId = user.data?.id;
  const tour = useQuery({ queryKey: ['tour', tourId], queryFn: () => appClient.entities.Tour.get(tourId), enabled: Boolean(tourId) });
  const artistId = tour.data?.artist_id ?? null;
  const perms = useQuery({ queryKey: ['myPerms', tourId, userId], queryFn: () => getEffectivePermissions(userId, tourId), enabled: Boolean(userId && tourId) });
  const artistRole = useQuery({ queryKey: ['myArtistRole', artistId, userId], queryFn: () => getCurrentUserArtistRole(artistId as string), enabled: Boolean(artistId && userId) });
  const members = useQuery({
    queryKey: ['tourMembers', tourId],
    queryFn: async (): Promise<MemberView[]> =>
      Promise.all(
        (await getTourMembers(tourId)).map(async (row) => {
          const memberId = typeof row.user_id === 'string' ? row.user_id : null;
          const profile = memberId ? await profileOf(memberId) : { email: String(row.invited_email ?? 'Unknown'), full_name: null };
          return { id: String(row.id), user_id: memberId, tour_role: String(row.tour_role ?? 'viewer'), ...profile };
        }),
      ),
    enabled: Boolean(tourId),
  });
  const artistMembers = useQuery({ queryKey: ['artistMembersForTour', artistId], queryFn: () => getArtistMembers(artistId as string), enabled: Boolean(artistId) });

  if (!user.data || members.isPending || perms.isPending || (artistId && artistRole.isPending)) return <SpinnerScreen text="Loading members..." />;
  const allowed = mayManageMembers({ superAdmin: isSuperAdmin(user.data.email ?? null), isTourAdmin: perms.data?.isTourAdmin === true, artistRole: artistRole.data ?? null });
  if (!allowed) {
    return (
      <section className="mx-auto flex max-w-md flex-col items-center gap-3 px-4 py-24 text-center">
        <h1 className="text-xl font-semibold">Access Denied</h1>
        <p className="text-sm text-muted-foreground">Only tour admins can manage members.</p>
        <Button asChild variant="secondary">
          <Link to={pagePath('Tours')}>Back to Tours</Link>
        </Button>
      </section>
    );
  }
  const taken = new Set((members.data ?? []).map((member) => member.user_id).filter(Boolean));
  const suggestions = (artistMembers.data ?? []).filter((member) => member.user_id && !taken.has(member.user_id)).slice(0, 10);
  return (
    <MembersPage
      tourId={tourId}
      tourName={tour.data?.name ?? ''}
      userId={user.data.id}
      members={members.data ?? []}
      suggestions={suggestions.map((member) => ({ label: member.profile_name || member.profile_email || '', email: member.profile_email ?? '' }))}
      artistMembers={artistMembers.data ?? []}
    />
  );
}

interface PageProps {
  tourId: string;
  tourName: string;
  userId: string;
  members: MemberView[];
  suggestions: Array<{ label: string; email: string }>;
  /** The members of the tour's artist: the people who may be added at once. */
  artistMembers: ReadonlyArray<{ user_id?: unknown; profile_email?: unknown }>;
}

function MembersPage({ tourId, tourName, userId, members, suggestions, artistMembers }: PageProps) {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [adding, setAdding] = useState(false);
  const refresh = () => queryClient.invalidateQueries({ queryKey: ['tourMembers', tourId] });
  const fail = (error: unknown) => toast.error('Error', { description: error instanceof Error ? error.message : String(error) });

  const changeRole = async (member: MemberView, role: string) => {
    try {
      await changeTourMemberRole(tourId, member.id, role);
      await refresh();
      toast.success('Role updated');
    } catch (error) {
      fail(error);
    }
  };
  const remove = async (member: MemberView) => {
    const yes = await confirm({ title: 'Remove Member', message: `Remove ${member.email} from this tour?`, confirmText: 'Remove', cancelText: 'Cancel', destructive: true });
    if (!yes) return;
    try {
      await removeTourMember(tourId, member.id);
      await refresh();
      toast.success('Member removed from tour');
    } catch (error) {
      fail(error);
    }
  };

  return (
    <section className="mx-auto w-full max-w-3xl px-4 py-6">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-center gap-3">
          <Button variant="ghost" size="icon" aria-label="Back to tour" onClick={() => navigate(`${pagePath('TourDetail')}?id=${encodeURIComponent(tourId)}`)}>
            <ArrowLeft className="h-4 w-4" />
          </Button>
          <div>
            <h1 className="text-2xl font-bold">Tour Members</h1>
            <p className="text-sm text-muted-foreground">{tourName}</p>
          </div>
        </div>
        <Button onClick={() => setAdding(true)}>
          <UserPlus className="h-4 w-4" /> Add Member
        </Button>
      </div>

      {members.length === 0 ? (
        <div className="mt-10 flex flex-col items-center gap-2 rounded-2xl border border-dashed border-border p-10 text-center">
          <h2 className="text-lg font-semibold">No Members Assigned</h2>
          <p className="text-sm text-muted-foreground">Add members from your organisation to give them access to this tour.</p>
          <Button className="mt-2" onClick={() => setAdding(true)}>
            Add First Member
          </Button>
        </div>
      ) : (
        <ul className="mt-6 flex flex-col gap-2">
          {members.map((member) => (
            <li key={member.id} className="flex items-center gap-3 rounded-xl border border-border bg-surface-raised p-3">
              <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-primary text-sm font-semibold text-primary-foreground">
                {memberInitial(member.full_name, member.email)}
              </span>
              <span className="min-w-0 flex-1">
                <span className="block truncate font-medium">{member.full_name || member.email}</span>
                {member.full_name && <span className="block truncate text-xs text-muted-foreground">{member.email}</span>}
                {!member.user_id && <span className="block text-xs text-amber-600 dark:text-amber-400">{PENDING_MEMBER_NOTE}</span>}
              </span>
              {member.user_id === userId ? (
                <span className={'rounded-full px-2 py-0.5 text-xs font-medium ' + (ROLE_BADGES[member.tour_role] ?? ROLE_BADGES.viewer)}>
                  {(ROLE_LABELS[member.tour_role] ?? member.tour_role) + ' (you)'}
                </span>
              ) : (
                <>
                  <select
                    aria-label={'Role of ' + member.email}
                    className="h-9 rounded-lg border border-border bg-input px-2 text-sm text-foreground"
                    value={member.tour_role === 'editor' ? 'editor' : member.tour_role === 'viewer' ? 'viewer' : member.tour_role}
                    onChange={(event) => void changeRole(member, event.target.value)}
                  >
                    {member.tour_role !== 'editor' && member.tour_role !== 'viewer' && <option value={member.tour_role}>{ROLE_LABELS[member.tour_role] ?? member.tour_role}</option>}
                    <option value="editor">Editor</option>
                    <option value="viewer">Viewer</option>
                  </select>
                  <Button variant="ghost" size="icon" aria-label={'Remove ' + member.email} onClick={() => void remove(member)}>
                    <Trash2 className="h-4 w-4" />
                  </Button>
                </>
              )}
            </li>
          ))}
        </ul>
      )}
      <AddMemberDialog
        open={adding}
        onOpenChange={setAdding}
        suggestions={suggestions}
        onAdd={async (email, role) => {
          const addition = await addPersonToTour(tourId, email, role, artistMembers);
          await refresh();
          if (addition.kind === 'added') toast.success('Member added to tour');
          else toast.success('Invited', { description: invitationOutcome(addition.invitedEmail, role, 'this tour', addition.notice) });
        }}
        onError={fail}
      />
    </section>
  );
}

interface DialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  suggestions: Array<{ label: string; email: string }>;
  onAdd: (email: string, role: string) => Promise<void>;
  onError: (error: unknown) => void;
}

function AddMemberDialog({ open, onOpenChange, suggestions, onAdd, onError }: DialogProps) {
  const [email, setEmail] = useState('');
  const [role, setRole] = useState('viewer');
  const [busy, setBusy] = useState(false);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    try {
      await onAdd(email, role);
      setEmail('');
      setRole('viewer');
      onOpenChange(false);
    } catch (error) {
      onError(error);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Add Tour Member</DialogTitle>
        </DialogHeader>
        <form onSubmit={(event) => void submit(event)} className="flex flex-col gap-4">
          {suggestions.length > 0 && (
            <div className="flex flex-col gap-2">
              <p className="text-sm text-muted-foreground">From your organisation:</p>
              <div className="flex flex-wrap gap-2">
                {suggestions.map((person) => (
                  <Button key={person.email} type="button" size="sm" variant="secondary" onClick={() => setEmail(person.email)}>
                    {person.label}
                  </Button>
                ))}
              </div>
            </div>
          )}
          <div className="flex flex-col gap-1">
            <Label htmlFor="member-email">Email Address</Label>
            <Input id="member-email" type="text" inputMode="email" autoComplete="off" value={email} onChange={(event) => setEmail(event.target.value)} />
          </div>
          <div className="flex flex-col gap-1">
            <Label htmlFor="member-role">Tour Role</Label>
            <select id="member-role" className="h-10 rounded-lg border border-border bg-input px-3 text-sm text-foreground" value={role} onChange={(event) => setRole(event.target.value)}>
              <option value="editor">Editor — Can edit all tour data</option>
              <option value="viewer">Viewer — Read-only access</option>
            </select>
          </div>
          <Button type="submit" disabled={!email.trim() || busy}>
            Add to Tour
          </Button>
        </form>
      </DialogContent>
    </Dialog>
  );
}
