// Which artists a user belongs to: memberships, artists owned by the user's e-mail, and the older per-e-mail
// grants. Each source's rows are stored locally on the way, so that permission checks work offline.
import { errorText } from '../adapters/contract';
import { storeBackend } from '../backendPorts';
import type { Row } from '../remote';
import { mergeSerialized } from './merge';
import { readPaged, valuesOf } from './remoteReads';

const remote = () => storeBackend().remote;

/** Rows of `table`; a failure is logged and answers none, so discovery goes on with the next source. */
async function readOrNone(table: string, query: Parameters<typeof readPaged>[1], what: string): Promise<Row[]> {
  try {
    const { rows, error } = await readPaged(table, query);
    if (error) console.warn('[SyncEngine] Could not read ' + what + ':', error.message);
    return rows;
  } catch (error) {
    console.warn('[SyncEngine] Could not read ' + what + ':', errorText(error));
    return [];
  }
}

/** The e-mail match is ILIKE on the backend, where "*" is a wildcard too: keep exact matches only. */
function sameEmail(rows: Row[], field: string, email: string): Row[] {
  return rows.filter((row) => typeof row[field] === 'string' && (row[field] as string).toLowerCase() === email);
}

async function userEmail(userId: string, profile: Row | null): Promise<string | null> {
  if (typeof profile?.email === 'string' && profile.email) return profile.email.toLowerCase();
  try {
    const { data, error } = await remote().single('profiles', userId, 'email');
    if (error) throw new Error(error.message);
    return typeof data?.email === 'string' && data.email ? data.email.toLowerCase() : null;
  } catch (error) {
    console.warn('[SyncEngine] Could not read the user e-mail for artist discovery:', errorText(error));
    return null;
  }
}

/**
 * Finds the ids of the artists `userId` belongs to and stores the memberships, artists, module grants and
 * per-e-mail permissions met on the way. `profile` is the user's profile row when already read. The sources
 * are read at once (then the artists and grants they name, at once); what they found is stored in order.
 */
export async function discoverArtists(userId: string, profile: Row | null): Promise<string[]> {
  const email = await userEmail(userId, profile);
  const none = Promise.resolve<Row[]>([]);

  const [memberships, ownedRows, permissionRows] = await Promise.all([
    readOrNone('artist_members', { equals: { user_id: userId } }, 'artist memberships'),
    email ? readOrNone('artists', { equalsIgnoringCase: { owner_email: email } }, 'owned artists') : none,
    email ? readOrNone('artist_permissions', { equalsIgnoringCase: { user_email: email } }, 'artist permissions') : none,
  ]);
  const owned = email ? sameEmail(ownedRows, 'owner_email', email) : [];
  const permissions = email ? sameEmail(permissionRows, 'user_email', email) : [];
  const member = memberships.length > 0;

  const [memberArtists, granted, access] = await Promise.all([
    member ? readOrNone('artists', { within: { id: valuesOf(memberships, 'artist_id') } }, 'member artists') : none,
    email ? readOrNone('artists', { within: { id: valuesOf(permissions, 'artist_id') } }, 'granted artists') : none,
    member ? readOrNone('user_module_access', { within: { artist_member_id: valuesOf(memberships, 'id') } }, 'module access') : none,
  ]);

  const writes: Array<Promise<number>> = [];
  if (member) writes.push(mergeSerialized('artist_members', memberships), mergeSerialized('artists', memberArtists));
  if (email) writes.push(mergeSerialized('artists', owned), mergeSerialized('artists', granted));
  if (member) writes.push(mergeSerialized('user_module_access', access));
  if (permissions.length > 0) writes.push(mergeSerialized('artist_permissions', permissions));
  await Promise.all(writes);

  return [...new Set([...valuesOf(memberships, 'artist_id'), ...valuesOf(owned, 'id'), ...valuesOf(granted, 'id')])];
}
