// The memos of the permission services (per page life).
import { PERMISSIONS_MEMO_TTL_MS, SUPER_ADMIN_MEMO_TTL_MS, TimedMemo } from './memo';
import type { EffectivePermissions, ModuleAccessResult } from './types';

export const permissionsMemo = new TimedMemo<EffectivePermissions>(PERMISSIONS_MEMO_TTL_MS);
export const superAdminMemo = new TimedMemo<boolean>(SUPER_ADMIN_MEMO_TTL_MS);

export function permissionsKey(userId: string, tourId: string): string {
  return ['perms', userId, tourId].join(':');
}

export function superAdminKey(email: string): string {
  return 'superadmin:' + email.toLowerCase();
}

/** Clears the permissions memo; every membership change made by these services calls it. */
export function invalidatePermissionCache(): void {
  permissionsMemo.clear();
}

// Module access answers never expire by age; an invalidation starts a new epoch, which is part of
// every key, so an answer still in flight from before cannot be read back afterwards.
const moduleAccessMemo = new Map<string, ModuleAccessResult>();
let moduleAccessEpoch = Date.now();

export function moduleAccessKey(userId: string, artistName: string | null | undefined, tourId: string | null | undefined, moduleKey: string): string {
  return [userId, artistName || 'none', tourId || 'none', moduleKey, moduleAccessEpoch].join(':');
}

export function memoisedModuleAccess(key: string): ModuleAccessResult | undefined {
  return moduleAccessMemo.get(key);
}

export function memoiseModuleAccess(key: string, result: ModuleAccessResult): void {
  moduleAccessMemo.set(key, result);
}

export function invalidateModuleAccessCache(): void {
  moduleAccessMemo.clear();
  moduleAccessEpoch = Math.max(Date.now(), moduleAccessEpoch + 1);
  console.info('[Permissions] Cache invalidated');
}

/** Test support: every memo empty. */
export function clearAllPermissionMemosForTests(): void {
  permissionsMemo.clear();
  superAdminMemo.clear();
  moduleAccessMemo.clear();
}
