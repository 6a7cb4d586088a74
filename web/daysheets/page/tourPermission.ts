// The user's permission on a tour, in this order: a per-e-mail grant's level; else the artist membership
// (admin, or the member's role with a module grant for the day sheets); else nothing online, "viewer" offline.
type Row = Record<string, unknown>;

export interface PermissionSources {
  grants(): Promise<Row[]>;
  artists(): Promise<Row[]>;
  memberships(): Promise<Row[]>;
  moduleGrants(): Promise<Row[]>;
  online: boolean;
}

const key = (value: unknown) => (typeof value === 'string' ? value.trim().toLowerCase() : '');

export async function resolveTourPermission(tour: Row, user: { id: string; email?: string | null }, sources: PermissionSources): Promise<string | null> {
  try {
    const grant = (await sources.grants()).find((row) => row.artist_name === tour.artist_name && key(row.user_email) === key(user.email));
    if (grant && typeof grant.permission_level === 'string' && grant.permission_level) return grant.permission_level;
  } catch (error) {
    console.error('[TourvaneTour] Legacy permission check failed:', error);
  }
  try {
    const artists = await sources.artists();
    const artist = tour.artist_id ? artists.find((row) => row.id === tour.artist_id) : artists.find((row) => row.name === tour.artist_name);
    if (artist) {
      const member = (await sources.memberships()).find((row) => row.artist_id === artist.id && row.user_id === user.id);
      if (member?.role === 'admin') return 'admin';
      if (member && typeof member.role === 'string') {
        const granted = (await sources.moduleGrants()).some((row) => row.artist_member_id === member.id && row.module === 'tourvane');
        if (granted) return member.role;
      }
    }
  } catch (error) {
    console.error('[TourvaneTour] New permission check failed:', error);
  }
  return sources.online ? null : 'viewer';
}

export const mayEdit = (permission: string | null) => permission === 'admin' || permission === 'editor';
