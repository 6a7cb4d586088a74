// Who opens the riders module, which artists they see, and who edits an artist's rider.

export interface RiderUser {
  id: string;
  email?: string | null;
  role?: string | null;
}

export interface RiderAccessFacts {
  /** Older per-e-mail grants of the user (ArtistUserPermission rows). */
  grants: ReadonlyArray<{ artist_id?: string | null; artist_name?: string | null; permission_level?: string | null; allowed_modules?: unknown }>;
  artists: ReadonlyArray<{ id: string; name?: string | null; owner_email?: string | null }>;
  memberships: ReadonlyArray<{ id: string; artist_id?: string | null; role?: string | null }>;
  /** Module grants (UserModuleAccess rows) of the memberships. */
  moduleGrants: ReadonlyArray<{ artist_member_id?: string | null; module?: string | null }>;
}

const same = (a: unknown, b: unknown) => typeof a === 'string' && typeof b === 'string' && a.trim().toLowerCase() === b.trim().toLowerCase();

function grantAllowsRiders(grant: RiderAccessFacts['grants'][number]): boolean {
  return !Array.isArray(grant.allowed_modules) || grant.allowed_modules.includes('riders');
}

/** Whether the user may open the module at all. */
export function hasRidersAccess(user: RiderUser, facts: RiderAccessFacts): boolean {
  if (user.role === 'admin') return true;
  if (facts.grants.some(grantAllowsRiders)) return true;
  if (facts.artists.some((a) => same(a.owner_email, user.email))) return true;
  if (facts.memberships.some((m) => m.role === 'admin')) return true;
  const memberIds = new Set(facts.memberships.map((m) => m.id));
  return facts.moduleGrants.some((g) => g.module === 'riders' && g.artist_member_id && memberIds.has(g.artist_member_id));
}

/** The artists listed: every one for administrators, else those owned, granted or joined. */
export function listedArtists<T extends { id: string; name?: string | null; owner_email?: string | null }>(
  user: RiderUser,
  all: readonly T[],
  facts: Pick<RiderAccessFacts, 'grants' | 'memberships'>,
): T[] {
  if (user.role === 'admin') return [...all];
  return all.filter(
    (a) =>
      same(a.owner_email, user.email) ||
      facts.grants.some((g) => g.artist_id === a.id || same(g.artist_name, a.name)) ||
      facts.memberships.some((m) => m.artist_id === a.id),
  );
}

export type RiderPermission = 'editor' | 'viewer';

/** The rider page's permission for one artist. */
export function riderPermission(
  user: RiderUser,
  artist: { id?: string | null; name?: string | null; owner_email?: string | null } | null,
  facts: Pick<RiderAccessFacts, 'grants' | 'memberships'>,
): RiderPermission {
  if (user.role === 'admin') return 'editor';
  if (artist && same(artist.owner_email, user.email)) return 'editor';
  const grant = facts.grants.find((g) => artist && (same(g.artist_name, artist.name) || (g.artist_id && g.artist_id === artist.id)));
  if (grant) return same(grant.permission_level, 'editor') ? 'editor' : 'viewer';
  const member = facts.memberships.find((m) => artist?.id && m.artist_id === artist.id);
  return member && (member.role === 'admin' || member.role === 'editor') ? 'editor' : 'viewer';
}
