// What an offline start needs to know about the last session: the cached-session row in the local
// store (30 days), its tokens in protected storage beside it, and a small backup of user and profile
// in local storage. The backup and the row never hold a token.
import type { Session, User } from '@supabase/supabase-js';
import { protectedStorage } from '../protectedStorage';
import { storeWithTable } from './dependencies';
import { AUTH_CACHE, type Row } from './localStore';

export const AUTH_BACKUP_KEY = 'tvn_auth_backup_v1';
export const CURRENT_SESSION_KEY = 'current_session';
export const SESSION_CACHE_DAYS = 30;

export interface CachedUser {
  id: string;
  email: string | undefined;
  user_metadata: Record<string, unknown>;
}

export interface CachedSessionData {
  user: CachedUser;
  profile: Row | null;
  accessTokenExpiry: number | null;
}

export interface AuthBackup {
  user: CachedUser;
  profile: Row | null;
  writtenAt: string;
}

export interface CachedSessionTokens {
  access_token: string;
  refresh_token: string;
}

type UserLike = Pick<User, 'id' | 'email'> & { user_metadata?: Record<string, unknown> };

export function cachedUserOf(user: UserLike): CachedUser {
  return { id: user.id, email: user.email, user_metadata: user.user_metadata ?? {} };
}

export function writeBackup(user: UserLike, profile: Row | null): void {
  try {
    const backup: AuthBackup = { user: cachedUserOf(user), profile: profile ?? null, writtenAt: new Date().toISOString() };
    window.localStorage.setItem(AUTH_BACKUP_KEY, JSON.stringify(backup));
  } catch {
    // Blocked or full storage: the cached session still serves.
  }
}

export function readBackup(): AuthBackup | null {
  try {
    const text = window.localStorage.getItem(AUTH_BACKUP_KEY);
    if (!text) return null;
    const backup = JSON.parse(text) as AuthBackup;
    return backup?.user?.id ? backup : null;
  } catch {
    return null;
  }
}

export function removeBackup(): void {
  try {
    window.localStorage.removeItem(AUTH_BACKUP_KEY);
  } catch {
    // nothing to do
  }
}

function thirtyDaysFromNow(): string {
  const expires = new Date();
  expires.setDate(expires.getDate() + SESSION_CACHE_DAYS);
  return expires.toISOString();
}

async function writeTokens(session: Session | null | undefined): Promise<void> {
  if (session?.access_token && session.refresh_token) {
    const tokens: CachedSessionTokens = { access_token: session.access_token, refresh_token: session.refresh_token };
    await protectedStorage.setItem(CURRENT_SESSION_KEY, JSON.stringify(tokens));
  } else {
    await protectedStorage.removeItem(CURRENT_SESSION_KEY);
  }
}

export async function cacheSessionForOffline(
  user: UserLike,
  profile: Row | null,
  session: Session | null | undefined,
): Promise<void> {
  writeBackup(user, profile);
  try {
    const store = await storeWithTable(AUTH_CACHE, '[Auth] _auth_cache table not found; session not cached for offline use');
    if (!store) return;
    const data: CachedSessionData = {
      user: cachedUserOf(user),
      profile: profile ?? null,
      accessTokenExpiry: session?.expires_at ?? null,
    };
    await store.put(AUTH_CACHE, {
      key: CURRENT_SESSION_KEY,
      data,
      expires_at: thirtyDaysFromNow(),
      created_at: new Date().toISOString(),
    });
    await writeTokens(session);
    console.log('[Auth] Session cached for offline use');
  } catch (error) {
    console.error('[Auth] Failed to cache session for offline use:', error);
  }
}

/**
 * Lays a newly stored profile row over the cached session and the backup of the same user, keeping
 * the cache's age and tokens, so that `me` answers the change at once rather than after the next
 * background refresh. Failures are logged; the profiles table already holds the row.
 */
export async function updateCachedProfile(profile: Row): Promise<void> {
  const userId = profile.id;
  const backup = readBackup();
  if (backup && backup.user.id === userId) writeBackup(backup.user, profile);
  try {
    const store = await storeWithTable(AUTH_CACHE);
    if (!store) return;
    const row = await store.get(AUTH_CACHE, CURRENT_SESSION_KEY);
    if (!row) return;
    const data = (typeof row.data === 'string' ? JSON.parse(row.data) : row.data) as CachedSessionData | null;
    if (data?.user?.id !== userId) return;
    await store.put(AUTH_CACHE, { ...row, data: { ...data, profile } });
  } catch (error) {
    console.warn('[Auth] Could not update the cached profile:', error);
  }
}

/** Deletes the cached-session row and its tokens together. */
export async function clearCachedSession(): Promise<void> {
  try {
    const store = await storeWithTable(AUTH_CACHE);
    if (store) await store.remove(AUTH_CACHE, CURRENT_SESSION_KEY);
  } catch (error) {
    console.warn('[Auth] Failed to delete the cached session:', error);
  }
  try {
    await protectedStorage.removeItem(CURRENT_SESSION_KEY);
  } catch {
    // protected storage never throws, but stay safe
  }
}

export async function getCachedSession(): Promise<CachedSessionData | null> {
  try {
    const store = await storeWithTable(AUTH_CACHE);
    if (!store) return null;
    const row = await store.get(AUTH_CACHE, CURRENT_SESSION_KEY);
    if (!row) return null;
    const expiresAt = Date.parse(String(row.expires_at));
    if (!Number.isNaN(expiresAt) && expiresAt < Date.now()) {
      await clearCachedSession();
      return null;
    }
    let data = row.data;
    if (typeof data === 'string') {
      try {
        data = JSON.parse(data);
      } catch {
        return null;
      }
    }
    return (data as CachedSessionData) ?? null;
  } catch (error) {
    console.warn('[Auth] Reading the cached session failed:', error);
    return null;
  }
}

/** The tokens kept beside the cached session, for re-establishing a backend session after an offline period. */
export async function readCachedSessionTokens(): Promise<CachedSessionTokens | null> {
  const text = await protectedStorage.getItem(CURRENT_SESSION_KEY);
  if (!text) return null;
  try {
    const tokens = JSON.parse(text) as CachedSessionTokens;
    return tokens.access_token && tokens.refresh_token ? tokens : null;
  } catch {
    return null;
  }
}
