// The modules a user holds per artist without any per-e-mail grant: the owner of an artist and an artist
// member with role "admin" hold every module, any other member the modules ticked on their membership
// (user_module_access rows). Module lists read them in the shape of the older grants, so one test of
// "may this user use module X for artist Y" serves both.
import { ALL_MODULES } from './modules';
import { isArtistOwner } from './ownership';
import type { Row } from './types';

/** A grant held through ownership or membership; `held_by` tells it apart from a stored grant. */
export interface HeldGrant extends Row {
  artist_id: string;
  artist_name: string;
  user_email: string;
  allowed_modules: string[];
  permission_level: string;
  held_by: 'owner' | 'membership';
}

export interface HeldModuleInputs {
  email: string | null | undefined;
  userId: string | null | undefined;
  artists: readonly Row[];
  /** The user's artist_members rows. */
  members: readonly Row[];
  /** user_module_access rows of those memberships. */
  moduleRows: readonly Row[];
}

export function heldModuleGrants({ email, userId, artists, members, moduleRows }: HeldModuleInputs): HeldGrant[] {
  const held: HeldGrant[] = [];
  for (const artist of artists) {
    const artistId = typeof artist.id === 'string' ? artist.id : '';
    const artistName = typeof artist.name === 'string' ? artist.name : '';
    if (!artistId || !artistName || artist.deleted_at) continue;
    const base = { artist_id: artistId, artist_name: artistName, user_email: String(email ?? '').trim().toLowerCase() };
    if (isArtistOwner(artist, email)) {
      held.push({ ...base, allowed_modules: [...ALL_MODULES], permission_level: 'editor', held_by: 'owner' });
      continue;
    }
    const member = userId ? members.find((row) => row.artist_id === artistId && row.user_id === userId) : undefined;
    if (!member) continue;
    const modules =
      member.role === 'admin'
        ? [...ALL_MODULES]
        : moduleRows.filter((row) => row.artist_member_id === member.id && typeof row.module === 'string').map((row) => String(row.module));
    if (modules.length === 0) continue;
    const level = member.role === 'admin' || member.role === 'editor' ? 'editor' : 'viewer';
    held.push({ ...base, allowed_modules: modules, permission_level: level, held_by: 'membership' });
  }
  return held;
}

/** Artist names (lower-cased, trimmed) whose `moduleKey` the user holds through ownership or membership. */
export function heldArtistKeys(grants: readonly Row[], moduleKey: string): Set<string> {
  return new Set(
    grants
      .filter((grant) => grant.held_by && Array.isArray(grant.allowed_modules) && grant.allowed_modules.includes(moduleKey))
      .map((grant) => String(grant.artist_name ?? '').trim().toLowerCase()),
  );
}

interface ReadPort {
  list?(): Promise<Row[]>;
  filter(where: Record<string, unknown>): Promise<Row[]>;
}

/** Reads the rows behind `heldModuleGrants` through the entity interface; an unreadable table counts as empty. */
export async function loadHeldModuleGrants(
  entities: { Artist: ReadPort; ArtistMember: ReadPort; UserModuleAccess: ReadPort },
  user: { id?: string | null; email?: string | null },
): Promise<HeldGrant[]> {
  const quietly = async (read: () => Promise<Row[]>) => {
    try {
      return await read();
    } catch (error) {
      console.warn('[Permissions] Could not read held modules:', error instanceof Error ? error.message : String(error));
      return [];
    }
  };
  const artists = await quietly(() => (entities.Artist.list ? entities.Artist.list() : entities.Artist.filter({})));
  const members = user.id ? await quietly(() => entities.ArtistMember.filter({ user_id: user.id })) : [];
  const moduleRows = (
    await Promise.all(members.filter((member) => member.role !== 'admin').map((member) => quietly(() => entities.UserModuleAccess.filter({ artist_member_id: member.id }))))
  ).flat();
  return heldModuleGrants({ email: user.email, userId: user.id, artists, members, moduleRows });
}
