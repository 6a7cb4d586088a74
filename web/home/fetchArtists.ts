// Loading the artists of the home page: the local copy first, then the backend with up to three attempts.
import { cachedArtistsFor, idsOf, mergeArtists } from './artistLists';
import { homeLimits } from './homeLimits';
import type { HomeServices } from './homeServices';
import type { HomeArtist, HomeUser } from './homeTypes';

export const FETCH_ATTEMPTS = 3;
export const RETRY_STEP_MS = 2000;

const orEmpty = <T,>(read: Promise<T[]>): Promise<T[]> => read.catch(() => []);

/** The cached step: what the local store says, or null when it could not be read. */
export async function readCachedArtists(services: HomeServices, user: HomeUser): Promise<HomeArtist[] | null> {
  try {
    if (homeLimits(services.isMobile()).clearsHydration) services.clearHydrationState(['artists', 'artist_members']);
    const [artists, memberships] = await Promise.all([services.localArtists(), orEmpty(services.localMembershipsOf(user.id))]);
    return cachedArtistsFor(user.email, artists, memberships);
  } catch (error) {
    console.warn('[Index] Cached artists could not be read:', error instanceof Error ? error.message : String(error));
    return null;
  }
}

/** One server read of the artists the user may open. */
export async function readServerArtists(services: HomeServices, user: HomeUser, isAdmin: boolean): Promise<HomeArtist[]> {
  const email = user.email ?? '';
  await services.ensureBackendSession();
  if (isAdmin || services.isPrivilegedUser(user)) {
    const [owned, memberships, permissions] = await Promise.all([
      orEmpty(services.serverArtistsOwnedBy(email)),
      orEmpty(services.serverMembershipsOf(user.id)),
      orEmpty(services.serverPermissionsOf(email)),
    ]);
    const ids = idsOf([...memberships, ...permissions]);
    const named = ids.length ? await services.serverArtistsByIds(ids) : [];
    return mergeArtists(owned, named);
  }
  // The artists a user owns are that user's too: the local step shows them, and a server answer
  // without them would replace the list and take them away.
  const [owned, memberships, invited, permissions] = await Promise.all([
    services.serverArtistsOwnedBy(email),
    services.serverMembershipsOf(user.id),
    services.serverInvitedMembershipsOf(email),
    services.serverPermissionsOf(email),
  ]);
  const ids = idsOf([...memberships, ...invited, ...permissions]);
  return mergeArtists(owned, ids.length ? await services.serverArtistsByIds(ids) : []);
}

/**
 * The server step with retries: after a failed attempt n (below 3, still online) it waits n × 2000 ms.
 * Answers the artists, or null when every attempt failed.
 */
export async function fetchServerArtists(
  services: HomeServices,
  user: HomeUser,
  isAdmin: boolean,
  sleep: (ms: number) => Promise<void> = (ms) => new Promise((done) => setTimeout(done, ms)),
): Promise<HomeArtist[] | null> {
  for (let attempt = 1; attempt <= FETCH_ATTEMPTS; attempt++) {
    try {
      return await readServerArtists(services, user, isAdmin);
    } catch (error) {
      console.warn('[Index] Fetch attempt ' + attempt + ' failed:', error instanceof Error ? error.message : String(error));
      if (attempt >= FETCH_ATTEMPTS || !services.canReachNetwork()) break;
      await sleep(attempt * RETRY_STEP_MS);
    }
  }
  console.warn('[Index] All attempts failed, keeping cached artists');
  return null;
}
