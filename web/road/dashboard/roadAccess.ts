// Who opens a tour's road dashboard and who edits on it. A grant counts only when it is for the tour's
// artist: a grant of level "editor" for another artist edits nothing here.
import { listsEmail } from '../../budget/page/budgetAccess';

export interface RoadAccessInput {
  user: { email?: string | null; role?: string | null };
  tour: { artist_name?: string | null; assigned_users?: unknown };
  /** The user's grants (any artist); only the one naming the tour's artist exactly counts. */
  grants: ReadonlyArray<{ artist_name?: string | null; permission_level?: string | null }>;
  membership: { id: string; role?: string | null } | null;
  modules: readonly string[];
}

export interface RoadAccess {
  canView: boolean;
  canEdit: boolean;
}

export function roadAccess({ user, tour, grants, membership, modules }: RoadAccessInput): RoadAccess {
  const isAdmin = user.role === 'admin';
  const grant = grants.find((g) => tour.artist_name != null && g.artist_name === tour.artist_name) ?? null;
  const role = membership?.role ?? null;
  const canView =
    isAdmin || grant !== null || role === 'admin' || (membership !== null && modules.includes('on_the_road')) || listsEmail(tour.assigned_users, user.email);
  const canEdit = isAdmin || grant?.permission_level === 'editor' || role === 'admin' || role === 'editor';
  return { canView, canEdit: canView && canEdit };
}
