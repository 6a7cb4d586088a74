// Module access as module lists and back buttons ask it: the backend function when reachable, else
// (or when it fails) the local resolver; answers are memoised until the next invalidation.
import { memoiseModuleAccess, memoisedModuleAccess, moduleAccessKey } from './caches';
import { currentAccount } from './currentAccount';
import { permissionDeps } from './dependencies';
import { isSuperAdmin, isSuperAdminAsync } from './superAdmin';
import { isArtistOwner } from './ownership';
import type { Account, ModuleAccessResult, Row } from './types';

export { invalidateModuleAccessCache } from './caches';

function isResult(data: unknown): data is ModuleAccessResult {
  return Boolean(data) && typeof data === 'object' && typeof (data as Row).allowed === 'boolean';
}

async function localUser(): Promise<Account | null> {
  const deps = permissionDeps();
  try {
    const user = await deps.me();
    if (user?.id) return user;
  } catch {
    // not signed in through sign-in's cache; try the client's stored session
  }
  try {
    return (await deps.sessionUser()) ?? null;
  } catch {
    return null;
  }
}

/** The client-side answer from local rows only (the tour id plays no part). */
export async function resolveModuleAccessLocally(
  _userId: string,
  artistName: string | null | undefined,
  _tourId: string | null | undefined,
  moduleKey: string,
): Promise<ModuleAccessResult> {
  const answer = (allowed: boolean, reason: string): ModuleAccessResult => ({ allowed, reason, module: moduleKey });
  try {
    const user = await localUser();
    if (!user?.id) return answer(false, 'Not authenticated');
    // As the backend function: super administrators and the artist's owner hold every module.
    if (await isSuperAdminAsync(user.email)) return answer(true, 'Super admin has full access');

    const { entities } = permissionDeps();
    let artist: Row | undefined;
    try {
      artist = artistName ? (await entities.Artist.filter({ name: artistName }))[0] : undefined;
    } catch (error) {
      console.warn('[Permissions] Could not fetch artist:', error);
    }
    if (!artist?.id) return answer(false, 'Could not determine artist');
    if (isArtistOwner(artist, user.email)) return answer(true, 'Artist owner has full access');

    let member: Row | undefined;
    try {
      member = (await entities.ArtistMember.filter({ artist_id: String(artist.id), user_id: user.id }))[0];
    } catch (error) {
      console.warn('[Permissions] Could not fetch artist member:', error);
    }
    if (!member?.id) return answer(false, 'User is not a member of this artist');
    if (member.role === 'admin') return answer(true, 'Artist admin has full access');

    const grants = await entities.UserModuleAccess.filter({ artist_member_id: String(member.id), module: moduleKey });
    if (grants.some((row) => row.module === moduleKey)) return answer(true, 'Module access granted via user_module_access');
    return answer(false, 'No ' + moduleKey + ' module access for this user');
  } catch (error) {
    console.error('[Permissions] Error in client-side resolver:', error);
    return { ...answer(false, 'Permission check failed'), error: error instanceof Error ? error.message : String(error) };
  }
}

async function logDebugDetails(result: ModuleAccessResult): Promise<void> {
  if (result.debug === undefined || result.debug === null) return;
  const deps = permissionDeps();
  const account = deps.onDevelopmentHost() ? null : await currentAccount().catch(() => null);
  if (deps.onDevelopmentHost() || isSuperAdmin(account?.email)) console.info('[Permissions Debug]', JSON.stringify(result.debug));
}

export async function resolveModuleAccess(
  userId: string,
  artistName: string | null | undefined,
  tourId: string | null | undefined,
  moduleKey: string,
  debug = false,
): Promise<ModuleAccessResult> {
  const key = moduleAccessKey(userId, artistName, tourId, moduleKey);
  if (!debug) {
    const memoised = memoisedModuleAccess(key);
    if (memoised) return memoised;
  }
  const remember = (result: ModuleAccessResult) => {
    if (!debug) memoiseModuleAccess(key, result);
    return result;
  };
  const fallback = async () => {
    const result = await resolveModuleAccessLocally(userId, artistName, tourId, moduleKey);
    if (debug) console.info('[Permissions Client-Side]', JSON.stringify(result));
    return remember(result);
  };

  const deps = permissionDeps();
  if (!deps.canReachNetwork()) return fallback();
  try {
    const { data, error } = await deps.invokeFunction('resolveModuleAccess', {
      artist_name: artistName ?? null,
      tour_id: tourId ?? null,
      module_key: moduleKey,
      debug,
    });
    // An answer without a yes-or-no is no answer: the local resolver decides instead.
    if (!error && isResult(data)) {
      await logDebugDetails(data);
      return remember(data);
    }
    console.warn('[Permissions] Edge Function not available, using client-side fallback:', error?.message ?? 'no access answer');
  } catch (error) {
    console.warn('[Permissions] Edge Function not available, using client-side fallback:', error);
  }
  return fallback();
}

/** Every key at once; answers {key: result}. */
export async function resolveModuleAccessBatch(
  userId: string,
  artistName: string | null | undefined,
  tourId: string | null | undefined,
  moduleKeys: readonly string[],
): Promise<Record<string, ModuleAccessResult>> {
  const results = await Promise.all(moduleKeys.map((key) => resolveModuleAccess(userId, artistName, tourId, key)));
  return Object.fromEntries(moduleKeys.map((key, index) => [key, results[index]]));
}
