// Who may use the user management and which profiles it lists.
import { sameEmail, textKey } from '../../foundation/textKeys';
export interface ListedUser {
  id: string;
  email?: string | null;
  full_name?: string | null;
  role?: string | null;
  status?: string | null;
}
export interface Grant {
  id: string;
  artist_id?: string | null;
  artist_name?: string | null;
  user_email?: string | null;
  permission_level?: string | null;
  allowed_modules?: string[] | null;
}
export interface ArtistRow {
  id: string;
  name?: string | null;
  owner_email?: string | null;
}

export function isSuperAdminEmail(email: string | null | undefined, superAdmins: readonly string[]): boolean {
  return Boolean(email) && superAdmins.includes(textKey(email));
}

export function isAdministrator(user: ListedUser, superAdmins: readonly string[]): boolean {
  return user.role === 'admin' || isSuperAdminEmail(user.email, superAdmins);
}

export function mayManageUsers(user: ListedUser, superAdmins: readonly string[], ownsTeam: boolean): boolean {
  return user.role === 'developer' || isAdministrator(user, superAdmins) || ownsTeam;
}

/** Developers see everyone; administrators their team's members and the grantees of the artists they own. */
export function listedUsers(me: ListedUser, superAdmins: readonly string[], profiles: ListedUser[], memberEmails: string[],
  grants: Grant[], artists: ArtistRow[]): ListedUser[] {
  if (me.role === 'developer') return profiles;
  if (!isAdministrator(me, superAdmins)) return [];
  const ownedNames = new Set(artists.filter((a) => sameEmail(a.owner_email, me.email)).map((a) => textKey(a.name)));
  const emails = new Set([...memberEmails.map(textKey), ...grants.filter((g) => ownedNames.has(textKey(g.artist_name))).map((g) => textKey(g.user_email))]);
  return profiles.filter((p) => emails.has(textKey(p.email)));
}

export interface UserFilter {
  search: string;
  status: 'all' | 'active' | 'invited' | 'disabled';
  artist: string;
}

export function filterUsers(users: ListedUser[], grants: Grant[], filter: UserFilter): ListedUser[] {
  const text = filter.search.trim().toLowerCase();
  return users.filter((user) => {
    if (text && !textKey(user.full_name).includes(text) && !textKey(user.email).includes(text)) return false;
    if (filter.status !== 'all' && (user.status || 'active') !== filter.status) return false;
    if (filter.artist !== 'all' && !grantsOf(user, grants).some((g) => g.artist_name === filter.artist)) return false;
    return true;
  });
}

export function grantsOf(user: ListedUser, grants: Grant[]): Grant[] {
  return grants.filter((g) => sameEmail(g.user_email, user.email));
}

/** The delete button: never on oneself or developers; on administrators only for developers. */
export function mayDelete(me: ListedUser, target: ListedUser, superAdmins: readonly string[]): boolean {
  if (target.id === me.id || target.role === 'developer') return false;
  if (isAdministrator(target, superAdmins)) return me.role === 'developer';
  return true;
}

export function mayToggleStatus(me: ListedUser, target: ListedUser, superAdmins: readonly string[]): boolean {
  return target.id !== me.id && target.role !== 'developer' && !isAdministrator(target, superAdmins);
}
