// The grants the module lists read. Besides the older per-e-mail grants (ArtistUserPermission rows), a user holds
// an artist's modules through the artist itself: its owner and its admin members hold every module, any other
// member the modules ticked on their membership (user_module_access). Those are answered in the grant shape
// (artist_name, allowed_modules, permission_level), so that every list admits the artist's owner and members
// exactly as the module guard does.
import { currentAccount } from './currentAccount';
import { permissionDeps } from './dependencies';
import { ALL_MODULES } from './modules';
import { isArtistOwner } from './ownership';
import { normaliseEmail, type Row } from './types';

async function quietly(read: () => Promise<Row[]>, what: string): Promise<Row[]> {
  try {
    return await read();
  } catch (error) {
    console.warn('[Permissions] Could not read ' + what + ':', error instanceof Error ? error.message : String(error));
    return [];
  }
}

function heldGrant(artist: Row, modules: readonly string[], level: 'editor' | 'viewer'): Row {
  return { id: 'held:' + String(artist.id), artist_id: artist.id, artist_name: artist.name, allowed_modules: [...modules], permission_level: level, held_through: 'artist' };
}

/** The modules `email`'s account holds through the artists it owns or belongs to, one grant per artist. */
export async function heldArtistGrants(email: string | null | undefined): Promise<Row[]> {
  const who = normaliseEmail(email);
  if (!who) return [];
  const { entities } = permissionDeps();
  const artists = await quietly(() => entities.Artist.filter({}), 'artists');
  const account = await currentAccount();
  const memberships =
    account && normaliseEmail(account.email) === who ? await quietly(() => entities.ArtistMember.filter({ user_id: account.id }), 'artist memberships') : [];
  const grants: Row[] = [];
  for (const artist of artists) {
    if (!artist.id) continue;
    if (isArtistOwner(artist, who)) {
      grants.push(heldGrant(artist, ALL_MODULES, 'editor'));
      continue;
    }
    const member = memberships.find((row) => String(row.artist_id) === String(artist.id));
    if (!member) continue;
    if (member.role === 'admin') {
      grants.push(heldGrant(artist, ALL_MODULES, 'editor'));
      continue;
    }
    const ticked = await quietly(() => entities.UserModuleAccess.filter({ artist_member_id: String(member.id) }), 'module access');
    const modules = ticked.map((row) => row.module).filter((module): module is string => typeof module === 'string');
    if (modules.length > 0) grants.push(heldGrant(artist, modules, member.role === 'editor' ? 'editor' : 'viewer'));
  }
  return grants;
}

/** The older per-e-mail grants of `email` followed by the grants it holds through its artists. */
export async function moduleListGrants(email: string | null | undefined, perEmailGrants: readonly Row[]): Promise<Row[]> {
  const who = normaliseEmail(email);
  const own = perEmailGrants.filter((grant) => normaliseEmail(grant.user_email) === who);
  return [...own, ...(await heldArtistGrants(email))];
}
