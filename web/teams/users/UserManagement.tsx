// User management: the team's users and their artist grants, pending invitations, and for
// administrators who own a team, inviting new people.
import { UserPlus, X } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { settings } from '../../foundation/settings';
import { StoredImage, storedImageReference } from '../../app/layout/StoredImage';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { adminDeleteUser } from '../../backend/permissions';
import { appClient } from '../../app/wiring/appClient';
import { displayName, useCurrentUser, type PageUser } from '../currentUser';
import { AccessDenied, NativeSelect, PageColumn, errorText } from '../pageParts';
import { AssignArtistForm } from './AssignArtistForm';
import { InviteTeamMemberDialog, type TeamRow } from './InviteTeamMemberDialog';
import { moduleLetters } from './modules';
import {
  filterUsers, grantsOf, isAdministrator, isSuperAdminEmail, listedUsers, mayDelete, mayManageUsers, mayToggleStatus,
  type ArtistRow, type Grant, type ListedUser, type UserFilter,
} from './userListing';
import { sameEmail } from '../../foundation/textKeys';
import { toast } from '../../foundation/ui/toaster';

interface Invitation {
  id: string;
  invited_email?: string | null;
  invited_role?: string | null;
}

interface Data {
  team: TeamRow | null;
  memberEmails: string[];
  invites: Invitation[];
  artists: ArtistRow[];
  manageableArtists: ArtistRow[];
  grants: Grant[];
  profiles: ListedUser[];
}

const { entities } = appClient;
const supers = settings.superAdminEmails;

/** The team the user owns; an administrator without one gets a team named after them. */
async function ownTeam(user: PageUser): Promise<TeamRow | null> {
  // Read fresh: a team made on another device must not be made twice.
  const teams = (await entities.Team.filter({ owner_user_id: user.id }, { fresh: true })) as unknown as TeamRow[];
  if (teams.length > 0 || user.role !== 'admin') return (teams[0] as TeamRow | undefined) ?? null;
  const team = await entities.Team.create({ name: displayName(user) + ' Team', owner_user_id: user.id, owner_email: user.email ?? null });
  await entities.TeamMember.create({
    team_id: team.id, user_id: user.id, user_email: user.email ?? null, member_role: 'admin', invited_by_user_id: user.id, joined_date: new Date().toISOString(),
  });
  return team as TeamRow;
}

/** Artists the user may invite to: those they own or administer (all for super administrators). */
async function manageable(user: PageUser, artists: ArtistRow[]): Promise<ArtistRow[]> {
  if (isSuperAdminEmail(user.email, supers)) return artists;
  const memberships = await entities.ArtistMember.filter({ user_id: user.id });
  const administered = new Set(memberships.filter((m) => m.role === 'admin' || m.role === 'owner').map((m) => m.artist_id));
  return artists.filter((a) => sameEmail(a.owner_email, user.email) || administered.has(a.id));
}

async function loadData(user: PageUser): Promise<Data> {
  const team = await ownTeam(user);
  const [members, invites, artists, grants, profiles] = await Promise.all([
    team ? entities.TeamMember.filter({ team_id: team.id }, { fresh: true }) : Promise.resolve([]),
    team ? entities.TeamInvite.filter({ team_id: team.id, status: 'pending' }, { fresh: true }) : Promise.resolve([]),
    entities.Artist.filter({}, { fresh: true }),
    entities.ArtistUserPermission.filter({}, { fresh: true }),
    entities.User.filter({}, { fresh: true }),
  ]);
  const artistRows = artists as unknown as ArtistRow[];
  return {
    team, memberEmails: members.map((m) => String(m.user_email ?? '')), invites: invites as unknown as Invitation[], artists: artistRows,
    manageableArtists: await manageable(user, artistRows), grants: grants as unknown as Grant[], profiles: profiles as unknown as ListedUser[],
  };
}

export default function UserManagement() {
  const { user } = useCurrentUser();
  const [data, setData] = useState<Data | null>(null);
  const reload = useCallback(async () => {
    if (!user) return;
    try {
      setData(await loadData(user));
    } catch (error) {
      console.error('Error loading user:', error);
      setData({ team: null, memberEmails: [], invites: [], artists: [], manageableArtists: [], grants: [], profiles: [] });
    }
  }, [user]);
  useEffect(() => {
    void reload();
  }, [reload]);
  if (!user || !data) return <SpinnerScreen text="Loading users..." />;
  if (!mayManageUsers(user, supers, Boolean(data.team))) {
    return <AccessDenied message="Only administrators can manage users" backPage="Index" backLabel="Back to Home" />;
  }
  return <Manage me={user} data={data} reload={reload} />;
}

function Manage({ me, data, reload }: { me: PageUser; data: Data; reload: () => Promise<void> }) {
  const { confirm } = useConfirm();
  const [filter, setFilter] = useState<UserFilter>({ search: '', status: 'all', artist: 'all' });
  const [inviting, setInviting] = useState(false);
  const [assigning, setAssigning] = useState<ListedUser | null>(null);
  const users = filterUsers(listedUsers(me, supers, data.profiles, data.memberEmails, data.grants, data.artists), data.grants, filter);
  const artistNames = [...new Set(data.artists.map((a) => a.name ?? '').filter(Boolean))].sort();
  const canInvite = isAdministrator(me, supers) && data.team;

  const removeGrant = async (grant: Grant) => {
    await entities.ArtistUserPermission.delete(grant.id).catch((e: unknown) => console.warn('[UserManagement] Removing the grant failed:', e));
    await reload();
  };
  const setStatus = async (target: ListedUser, status: string) => {
    await entities.User.update(target.id, { status } as never).catch((e: unknown) => console.warn('[UserManagement] Status change failed:', e));
    await reload();
  };
  const promote = async (target: ListedUser) => {
    const name = displayName(target);
    if (!(await confirm({ title: 'Promote to Developer', message: `Promote ${name} to Developer?`, confirmText: 'Promote', destructive: false }))) return;
    await entities.User.update(target.id, { role: 'developer' }).catch((e: unknown) => console.warn('[UserManagement] Promotion failed:', e));
    await reload();
  };
  const remove = async (target: ListedUser) => {
    if (!(await confirm({ title: 'Delete User', message: `Permanently delete ${target.email}? This cannot be undone.`, confirmText: 'Delete', destructive: true }))) return;
    try {
      await adminDeleteUser(target.id);
      await reload();
    } catch (error) {
      toast.error('Failed to delete user: ' + errorText(error));
    }
  };
  const cancelInvite = async (invite: Invitation) => {
    const question = { title: 'Cancel Invitation', message: `Cancel invitation for ${invite.invited_email}?`, confirmText: 'Cancel Invitation', cancelText: 'Keep', destructive: true };
    if (!(await confirm(question))) return;
    await entities.TeamInvite.delete(invite.id).catch((e: unknown) => console.warn('[UserManagement] The invitation was already gone:', e));
    await reload();
  };

  return (
    <PageColumn title="User Management" subtitle="Manage users, teams and artist access" back="Index" wide
      actions={canInvite ? <Button onClick={() => setInviting(true)}><UserPlus className="mr-1 h-4 w-4" aria-hidden />Invite User</Button> : null}>
      <div className="grid gap-3 sm:grid-cols-[minmax(0,1fr)_10rem_12rem]">
        <Input placeholder="Search by name or email..." value={filter.search} onChange={(e) => setFilter({ ...filter, search: e.target.value })} />
        <NativeSelect aria-label="Status" value={filter.status} onChange={(e) => setFilter({ ...filter, status: e.target.value as UserFilter['status'] })}>
          <option value="all">All Status</option><option value="active">Active</option><option value="invited">Invited</option><option value="disabled">Disabled</option>
        </NativeSelect>
        <NativeSelect aria-label="Artist" value={filter.artist} onChange={(e) => setFilter({ ...filter, artist: e.target.value })}>
          <option value="all">All Artists</option>
          {artistNames.map((name) => <option key={name} value={name}>{name}</option>)}
        </NativeSelect>
      </div>

      {data.invites.length > 0 && (
        <Card>
          <CardHeader><CardTitle className="text-lg">Pending Invites ({data.invites.length})</CardTitle></CardHeader>
          <CardContent className="flex flex-col gap-2">
            {data.invites.map((invite) => (
              <div key={invite.id} className="flex items-center gap-2 rounded-lg border border-border px-3 py-2 text-sm">
                <span className="min-w-0 flex-1 truncate">{invite.invited_email} <span className="text-muted-foreground">• {invite.invited_role}</span></span>
                <Button variant="ghost" size="icon" aria-label={`Cancel invitation for ${invite.invited_email}`} onClick={() => void cancelInvite(invite)}><X className="h-4 w-4" aria-hidden /></Button>
              </div>
            ))}
          </CardContent>
        </Card>
      )}

      <div className="grid gap-4 md:grid-cols-2">
        {users.map((user) => (
          <UserCard key={user.id} me={me} user={user} grants={grantsOf(user, data.grants)}
            onRemoveGrant={removeGrant} onAssign={() => setAssigning(user)} onStatus={setStatus} onPromote={promote} onDelete={remove} />
        ))}
      </div>
      {users.length === 0 && <p className="text-center text-muted-foreground">No users</p>}

      {canInvite && data.team && (
        <InviteTeamMemberDialog team={data.team} currentUser={me} artists={data.manageableArtists} open={inviting} onOpenChange={setInviting} onInvited={reload} />
      )}
      <Dialog open={assigning !== null} onOpenChange={(open) => !open && setAssigning(null)}>
        <DialogContent>
          <DialogHeader><DialogTitle>Assign Artist to {assigning ? displayName(assigning) : ''}</DialogTitle></DialogHeader>
          {assigning && (
            <AssignArtistForm user={assigning} artists={data.manageableArtists} existingPermissions={grantsOf(assigning, data.grants)} assigner={me}
              onAssign={async () => { await reload(); setAssigning(null); }} />
          )}
        </DialogContent>
      </Dialog>
    </PageColumn>
  );
}

function Badge({ children, tone = 'muted' }: { children: string; tone?: 'muted' | 'primary' | 'warning' }) {
  const tones = { muted: 'bg-surface-raised text-muted-foreground', primary: 'bg-primary/15 text-primary', warning: 'bg-amber-500/15 text-amber-600' };
  return <span className={`rounded-full px-2 py-0.5 text-xs font-medium ${tones[tone]}`}>{children}</span>;
}

function UserCard({ me, user, grants, onRemoveGrant, onAssign, onStatus, onPromote, onDelete }: {
  me: PageUser; user: ListedUser; grants: Grant[]; onRemoveGrant: (g: Grant) => Promise<void>; onAssign: () => void;
  onStatus: (u: ListedUser, status: string) => Promise<void>; onPromote: (u: ListedUser) => Promise<void>; onDelete: (u: ListedUser) => Promise<void>;
}) {
  const name = displayName(user);
  const image = storedImageReference((user as { profile_image_url?: unknown }).profile_image_url);
  const status = user.status || 'active';
  const mayPromote = me.role === 'developer' && isSuperAdminEmail(me.email, supers) && user.role !== 'developer';
  return (
    <Card className="flex flex-col gap-3 p-4" data-testid="user-card">
      <div className="flex items-center gap-3">
        <div className="flex h-10 w-10 shrink-0 items-center justify-center overflow-hidden rounded-full bg-primary font-semibold text-primary-foreground">
          {image ? <StoredImage src={image} alt={name} className="h-full w-full object-cover" /> : (name[0] ?? '?').toUpperCase()}
        </div>
        <div className="flex min-w-0 flex-1 flex-col">
          <span className="flex flex-wrap items-center gap-1.5 font-medium">
            <span className="truncate">{name}</span>
            <Badge tone={status === 'disabled' ? 'warning' : 'muted'}>{status}</Badge>
            {user.role === 'developer' && <Badge tone="primary">Developer</Badge>}
            {user.role === 'admin' && <Badge tone="primary">Admin</Badge>}
            {user.id === me.id && <Badge>You</Badge>}
          </span>
          <span className="truncate text-sm text-muted-foreground">{user.email}</span>
        </div>
      </div>
      <div className="flex flex-col gap-1">
        {grants.length === 0 ? <span className="text-sm text-muted-foreground">No artist assignments</span> : grants.map((grant) => (
          <span key={grant.id} className="flex items-center gap-2 text-sm">
            <span className="min-w-0 flex-1 truncate">{grant.artist_name} · {grant.permission_level} ({moduleLetters(grant.allowed_modules)})</span>
            <button type="button" aria-label={`Remove ${grant.artist_name}`} className="text-muted-foreground hover:text-destructive" onClick={() => void onRemoveGrant(grant)}>
              <X className="h-4 w-4" aria-hidden />
            </button>
          </span>
        ))}
      </div>
      <div className="flex flex-wrap gap-2">
        <Button size="sm" variant="secondary" onClick={onAssign}>Assign Artist</Button>
        {mayPromote && <Button size="sm" variant="secondary" onClick={() => void onPromote(user)}>Promote</Button>}
        {mayToggleStatus(me, user, supers) && (
          <Button size="sm" variant="outline" onClick={() => void onStatus(user, status === 'disabled' ? 'active' : 'disabled')}>
            {status === 'disabled' ? 'Enable' : 'Disable'}
          </Button>
        )}
        {mayDelete(me, user, supers) && <Button size="sm" variant="destructive" onClick={() => void onDelete(user)}>Delete</Button>}
      </div>
    </Card>
  );
}
