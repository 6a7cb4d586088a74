// Super administrators (by the deployment's e-mail list or a user_roles row) and privileged users.
import { superAdminKey, superAdminMemo } from './caches';
import { online, permissionDeps } from './dependencies';
import { normaliseEmail } from './types';

export const SUPER_ADMIN_ROLE = 'super_admin';

function listedAsSuperAdmin(email: string): boolean {
  return permissionDeps()
    .superAdminEmails()
    .some((listed) => normaliseEmail(listed) === email);
}

/** The synchronous test: a fresh memo entry, else the deployment's list. */
export function isSuperAdmin(email: string | null | undefined): boolean {
  const normalised = normaliseEmail(email);
  if (!normalised) return false;
  const memoised = superAdminMemo.fresh(superAdminKey(normalised));
  if (memoised !== undefined) return memoised;
  return listedAsSuperAdmin(normalised);
}

async function hasLocalSuperAdminRow(email: string): Promise<boolean> {
  try {
    const rows = await permissionDeps().local.rows('user_roles');
    return rows.some((row) => normaliseEmail(row.email) === email && row.role === SUPER_ADMIN_ROLE);
  } catch {
    return false;
  }
}

async function hasBackendSuperAdminRow(email: string): Promise<boolean> {
  const deps = permissionDeps();
  try {
    const { data, error } = await deps.backend.select('user_roles', '*', { sameEmail: { email }, eq: { role: SUPER_ADMIN_ROLE } }, 1);
    if (error) throw new Error(error.message);
    const row = data?.[0];
    if (!row) return false;
    await deps.local.remember('user_roles', [{ ...row, email }]).catch(() => undefined);
    return true;
  } catch (error) {
    console.error('[permissions] Failed to check user_roles:', error);
    return false;
  }
}

/** The full test: the list, a local user_roles row, then (online) the backend's user_roles. */
export async function isSuperAdminAsync(email: string | null | undefined): Promise<boolean> {
  const normalised = normaliseEmail(email);
  if (!normalised) return false;
  const key = superAdminKey(normalised);
  const memoised = superAdminMemo.fresh(key);
  if (memoised !== undefined) return memoised;
  let answer = listedAsSuperAdmin(normalised) || (await hasLocalSuperAdminRow(normalised));
  if (!answer && online()) answer = await hasBackendSuperAdminRow(normalised);
  return superAdminMemo.set(key, answer);
}

/** Pages show every artist and tour to a super administrator (by the list) or a developer. */
export function isPrivilegedUser(user: { email?: unknown; role?: unknown } | null | undefined): boolean {
  if (!user) return false;
  return isSuperAdmin(typeof user.email === 'string' ? user.email : null) || user.role === 'developer';
}
