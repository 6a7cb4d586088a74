// Who may open a tour's detail page and who may change it.
import { textKey } from '../../foundation/textKeys';

export interface DetailViewer {
  email: string | null | undefined;
  /** The profile's platform role ("admin", "developer", "user"). */
  role: string | null | undefined;
  /** Super administrators and developers see every tour. */
  privileged: boolean;
  grants: ReadonlyArray<{ artist_id?: unknown; artist_name?: unknown; permission_level?: unknown }>;
}

export interface DetailTour {
  artist_id?: string | null;
  artist_name?: string | null;
  assigned_users?: string[] | null;
}

export function tourDetailAccess(viewer: DetailViewer, tour: DetailTour): { canOpen: boolean; canEdit: boolean } {
  const artist = textKey(tour.artist_name);
  const grants = viewer.grants.filter(
    (grant) => (artist !== '' && textKey(grant.artist_name) === artist) || (Boolean(tour.artist_id) && grant.artist_id === tour.artist_id),
  );
  const email = textKey(viewer.email);
  const assigned = email !== '' && (tour.assigned_users ?? []).some((user) => textKey(user) === email);
  const admin = viewer.role === 'admin';
  return {
    canOpen: admin || viewer.privileged || grants.length > 0 || assigned,
    canEdit: admin || grants.some((grant) => grant.permission_level === 'editor'),
  };
}
