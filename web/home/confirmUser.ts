// Confirming who is signed in when the home page opens, online or from what the device still holds.
import { readAdminStatusCache, writeAdminStatusCache } from './adminStatusCache';
import { homeLimits, within } from './homeLimits';
import { sameEmail } from '../foundation/textKeys';
import type { HomeServices } from './homeServices';
import type { HomeUser } from './homeTypes';

export const EXPLICIT_LOGOUT_KEY = 'explicit_logout';
export const SESSION_SYNCED_PREFIX = 'session_synced_';
export const OFFLINE_USER: HomeUser = { id: 'offline-user', role: 'user', email: 'offline-user@offline.invalid' };

export type Confirmation =
  | { kind: 'landing' }
  | { kind: 'user'; user: HomeUser; isAdmin: boolean; fetchArtists: boolean }
  | { kind: 'unconfirmed'; error: string };

function explicitLogout(): boolean {
  try {
    return localStorage.getItem(EXPLICIT_LOGOUT_KEY) === 'true';
  } catch {
    return false;
  }
}

function isSuperAdminEmail(services: HomeServices, email: unknown): boolean {
  return services.superAdminEmails().some((address) => sameEmail(address, email));
}

/** Starts the first full synchronisation of this window session, without waiting for it. */
function startSessionSync(services: HomeServices, userId: string): void {
  const key = SESSION_SYNCED_PREFIX + userId;
  try {
    if (sessionStorage.getItem(key)) return;
  } catch {
    return;
  }
  const limits = homeLimits(services.isMobile());
  if (limits.clearsHydration) services.clearHydrationState(['artists', 'artist_members', 'artist_permissions', 'user_module_access', 'profiles']);
  void within(services.forceFullSync(), limits.syncWindowMs, 'The first synchronisation')
    .then((done) => {
      if (done) sessionStorage.setItem(key, 'true');
    })
    .catch(() => undefined);
}

async function adminFlag(services: HomeServices, user: HomeUser, now: number): Promise<boolean> {
  if (isSuperAdminEmail(services, user.email)) return true;
  const cached = readAdminStatusCache(now);
  if (cached !== undefined) return cached;
  if (!services.canReachNetwork()) return true;
  try {
    const answer = await within(services.checkUserAdminStatus(), homeLimits(services.isMobile()).adminCheckMs, 'The administrator check');
    if (answer.error) throw new Error(answer.error.message ?? 'checkUserAdminStatus failed');
    const isAdmin = (answer.data as { is_admin?: unknown } | null)?.is_admin === true;
    writeAdminStatusCache(isAdmin, now);
    return isAdmin;
  } catch {
    return user.role === 'admin';
  }
}

/** The recovery chain: stored session, backup, first local profile, then (offline only) the placeholder. */
export async function recoverUser(services: HomeServices): Promise<{ user: HomeUser; isAdmin: boolean } | null> {
  const adminOf = (user: HomeUser) => services.isPrivilegedUser(user) || user.role === 'admin';
  try {
    const sessionUser = await services.storedSessionUser();
    if (sessionUser) {
      const profile = await services.localProfile(sessionUser.id).catch(() => null);
      const user: HomeUser = { ...sessionUser, ...(profile ?? {}), id: sessionUser.id, email: sessionUser.email ?? profile?.email ?? null };
      return { user, isAdmin: adminOf(user) };
    }
  } catch {
    // next source
  }
  const backup = services.authBackup();
  if (backup) return { user: backup, isAdmin: adminOf(backup) };
  try {
    const [first] = await services.localProfiles();
    if (first) return { user: first, isAdmin: adminOf(first) };
  } catch {
    // next source
  }
  if (!services.canReachNetwork()) return { user: OFFLINE_USER, isAdmin: true };
  return null;
}

/** What the confirmation is doing, as the recovery screen names it when that step does not answer. */
export type ConfirmationStep = 'Reading your sign-in on this device' | 'Reading your account' | 'Checking your administrator rights';

export async function confirmUser(services: HomeServices, now: number, onStep: (step: ConfirmationStep) => void = () => undefined): Promise<Confirmation> {
  const recover = async (error: unknown): Promise<Confirmation> => {
    const recovered = await recoverUser(services);
    if (recovered) return { kind: 'user', ...recovered, fetchArtists: true };
    return { kind: 'unconfirmed', error: error instanceof Error ? error.message : String(error) };
  };
  try {
    onStep('Reading your sign-in on this device');
    if (!(await services.isAuthenticated())) {
      if (!explicitLogout() && !services.canReachNetwork()) return await recover(new Error('Not authenticated'));
      services.invalidateModuleAccessCache();
      return { kind: 'landing' };
    }
    onStep('Reading your account');
    const user = await services.me();
    if (!user.email) return { kind: 'user', user, isAdmin: false, fetchArtists: false };
    services.invalidateModuleAccessCache();
    if (services.canReachNetwork()) startSessionSync(services, user.id);
    onStep('Checking your administrator rights');
    return { kind: 'user', user, isAdmin: await adminFlag(services, user, now), fetchArtists: true };
  } catch (error) {
    return recover(error);
  }
}

/** Only a definite sign-in error, while online, sends the unconfirmed visitor to Landing. */
export function isDefiniteAuthError(message: string): boolean {
  return /Not authenticated|Unauthorized|Invalid token/.test(message);
}
