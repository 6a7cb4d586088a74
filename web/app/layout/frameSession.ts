// The frame's session-storage entries. They live for one window session so that moving between pages
// does not ask the backend again.
import type { FrameUser } from './frameTypes';

export const USER_CACHE_KEY = 'user_cache';
export const LAST_MESSAGE_CHECK_KEY = 'last_message_check';
export const UNREAD_COUNT_KEY = 'unread_count';
export const USER_CACHE_MAX_AGE_MS = 300_000;
export const MESSAGE_CHECK_MIN_GAP_MS = 30_000;

export interface FrameIdentity {
  user: FrameUser;
  isAdmin: boolean;
  isTeamOwner: boolean;
}

function read(key: string): string | null {
  try {
    return sessionStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    sessionStorage.setItem(key, value);
  } catch {
    // Blocked storage only costs a second lookup.
  }
}

export function forget(...keys: string[]): void {
  for (const key of keys) {
    try {
      sessionStorage.removeItem(key);
    } catch {
      // nothing stored
    }
  }
}

/** The cached identity while younger than five minutes; anything unreadable counts as absent. */
export function readUserCache(now: number): FrameIdentity | null {
  const text = read(USER_CACHE_KEY);
  if (!text) return null;
  try {
    const parsed = JSON.parse(text) as { data?: Partial<FrameIdentity>; timestamp?: unknown };
    const data = parsed.data;
    if (typeof parsed.timestamp !== 'number' || now - parsed.timestamp >= USER_CACHE_MAX_AGE_MS) return null;
    if (!data?.user || typeof data.user.id !== 'string') return null;
    return { user: data.user, isAdmin: data.isAdmin === true, isTeamOwner: data.isTeamOwner === true };
  } catch {
    return null;
  }
}

export function writeUserCache(identity: FrameIdentity, timestamp: number): void {
  write(USER_CACHE_KEY, JSON.stringify({ data: identity, timestamp }));
}

/** True when the unread count should be read afresh rather than taken from the last poll. */
export function messageCheckDue(now: number): boolean {
  const last = Number(read(LAST_MESSAGE_CHECK_KEY));
  return !read(LAST_MESSAGE_CHECK_KEY) || !Number.isFinite(last) || now - last > MESSAGE_CHECK_MIN_GAP_MS;
}

export function markMessageCheck(now: number): void {
  write(LAST_MESSAGE_CHECK_KEY, String(now));
}

export function storedUnreadCount(): number | null {
  const text = read(UNREAD_COUNT_KEY);
  if (text === null) return null;
  const count = Number.parseInt(text, 10);
  return Number.isFinite(count) && count >= 0 ? count : null;
}

export function storeUnreadCount(count: number): void {
  write(UNREAD_COUNT_KEY, String(count));
}
