// The records that decide a user's rights on a tour's budget, read through the entity interface: the budget page
// reads each under its own query key, and `mayEditBudget` reads them all at once where no page has them.
import { appClient } from '../../app/wiring/appClient';
import type { ArtistMemberRecord, ArtistRecord, TourRecord, UserModuleAccessRecord } from '../../store/entityMap';
import { readTour } from '../../tours/detail/tourData';
import { budgetAccess } from './budgetAccess';

type Grant = { artist_id?: unknown; artist_name?: unknown; permission_level?: unknown };

const artistKey = (name: unknown) => (typeof name === 'string' ? name.trim().toLowerCase() : '');

/** The per-e-mail grants of a user. */
export const readGrants = async (email: string): Promise<Grant[]> => (await appClient.entities.ArtistUserPermission.filter({ user_email: email })) as Grant[];

/** The tour's artist: by its `artist_id`, else by its `artist_name`; a bare record when only the id is known. */
export async function resolveTourArtist(tour: Pick<TourRecord, 'artist_id' | 'artist_name'>): Promise<ArtistRecord | null> {
  const all = (await appClient.entities.Artist.list()) as ArtistRecord[];
  const found = tour.artist_id ? all.find((a) => a.id === tour.artist_id) : all.find((a) => artistKey(a.name) === artistKey(tour.artist_name));
  return found ?? (tour.artist_id ? ({ id: tour.artist_id } as ArtistRecord) : null);
}

/** The user's first membership of the artist, or null. */
export async function readMembership(userId: string, artistId: string): Promise<ArtistMemberRecord | null> {
  return ((await appClient.entities.ArtistMember.filter({ artist_id: artistId, user_id: userId })) as ArtistMemberRecord[])[0] ?? null;
}

/** The modules of a membership. */
export async function readModules(membershipId: string): Promise<string[]> {
  return ((await appClient.entities.UserModuleAccess.filter({ artist_member_id: membershipId })) as UserModuleAccessRecord[]).map((m) => m.module ?? '');
}

/** The user's grant for the tour's artist, matched by the artist's id or name. */
export function grantFor<G extends Grant>(grants: readonly G[], tour: Pick<TourRecord, 'artist_name'> | null, artistId: string | null): G | null {
  return grants.find((g) => (artistId && g.artist_id === artistId) || (tour && artistKey(g.artist_name) === artistKey(tour.artist_name))) ?? null;
}

/** Whether the signed-in user may edit the tour's budget, by the budget page's rule; false when it cannot be read. */
export async function mayEditBudget(tourId: string): Promise<boolean> {
  try {
    const [user, tour] = await Promise.all([appClient.auth.me() as Promise<{ id?: string; email?: string | null; role?: string | null } | null>, readTour(tourId)]);
    if (!user || !tour) return false;
    const artist = await resolveTourArtist(tour);
    const grant = grantFor(user.email ? await readGrants(user.email) : [], tour, artist?.id ?? null);
    const membership = user.id && artist?.id ? await readMembership(user.id, artist.id) : null;
    return budgetAccess({
      user: { email: user.email, role: user.role },
      tour,
      artist,
      grantLevel: grant ? String(grant.permission_level ?? 'viewer') : null,
      membership: membership ? { id: membership.id, role: membership.role } : null,
      modules: membership ? await readModules(membership.id) : [],
    }).canEdit;
  } catch (error) {
    console.warn('[TourBudget] budget rights not readable:', error instanceof Error ? error.message : String(error));
    return false;
  }
}
