// The home page's memo of the backend's administrator answer, for 30 minutes of one window session.
export const ADMIN_STATUS_CACHE_KEY = 'admin_status_cache';
export const ADMIN_STATUS_MAX_AGE_MS = 1_800_000;

/** The cached `is_admin`, or undefined when absent or too old (an old entry is removed). */
export function readAdminStatusCache(now: number): boolean | undefined {
  try {
    const text = sessionStorage.getItem(ADMIN_STATUS_CACHE_KEY);
    if (!text) return undefined;
    const entry = JSON.parse(text) as { data?: { is_admin?: unknown }; timestamp?: unknown };
    if (typeof entry.timestamp !== 'number' || now - entry.timestamp >= ADMIN_STATUS_MAX_AGE_MS) {
      sessionStorage.removeItem(ADMIN_STATUS_CACHE_KEY);
      return undefined;
    }
    return entry.data?.is_admin === true;
  } catch {
    return undefined;
  }
}

export function writeAdminStatusCache(isAdmin: boolean, now: number): void {
  try {
    sessionStorage.setItem(ADMIN_STATUS_CACHE_KEY, JSON.stringify({ data: { is_admin: isAdmin }, timestamp: now }));
  } catch {
    // The next mount asks again.
  }
}
