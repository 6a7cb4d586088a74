// What the signed-in user may do on a tour's budget, from the profile role, a per-e-mail grant of the tour's
// artist, the artist's ownership, the user's membership of that artist with its modules, and the tour's assigned
// users. The backend applies the same test to every money row; this decides which screens and controls the page
// shows. The owner holds every module without a membership row, by the same test the module gate uses.
import { isArtistOwner } from '../../backend/permissions/ownership';

export interface BudgetAccessInput {
  user: { email?: string | null; role?: string | null };
  tour: { artist_name?: string | null; assigned_users?: unknown };
  /** The tour's artist (its owner's e-mail), when known. */
  artist?: { owner_email?: unknown } | null;
  /** The user's grant for the tour's artist (matched by artist id or name), if any. */
  grantLevel: string | null;
  membership: { id: string; role?: string | null } | null;
  modules: readonly string[];
}

export interface BudgetAccess {
  isAdmin: boolean;
  canView: boolean;
  canEdit: boolean;
  canComment: boolean;
  reason: 'NO_ARTIST_MEMBERSHIP' | 'NO_BUDGETING_MODULE_ACCESS' | null;
}

const key = (value: unknown) => (typeof value === 'string' ? value.trim().toLowerCase() : '');

export function listsEmail(list: unknown, email: string | null | undefined): boolean {
  if (!email || !Array.isArray(list)) return false;
  return list.some((entry) => key(entry) === key(email));
}

export function budgetAccess({ user, tour, artist, grantLevel, membership, modules }: BudgetAccessInput): BudgetAccess {
  const isAdmin = user.role === 'admin';
  const grant = grantLevel ? key(grantLevel) : null;
  const role = isArtistOwner(artist, user.email) ? 'owner' : membership ? key(membership.role) : null;
  const canView =
    isAdmin || grant !== null || role === 'admin' || role === 'owner' || (membership !== null && modules.includes('budgeting')) ||
    listsEmail(tour.assigned_users, user.email);
  const canEdit = isAdmin || grant === 'editor' || role === 'admin' || role === 'owner' || role === 'editor';
  const isViewer = !isAdmin && (grant === 'viewer' || role === 'viewer');
  const canComment =
    !isViewer && (isAdmin || grant === 'editor' || grant === 'commenter' || ['admin', 'owner', 'editor', 'commenter'].includes(role ?? ''));
  const reason = canView ? null : membership === null ? 'NO_ARTIST_MEMBERSHIP' : 'NO_BUDGETING_MODULE_ACCESS';
  return { isAdmin, canView, canEdit: canView && canEdit, canComment: canView && canComment, reason };
}
