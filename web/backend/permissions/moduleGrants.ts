// Per-module grants of an artist member (rows of user_module_access).
import { invalidatePermissionCache } from './caches';
import { online, permissionDeps } from './dependencies';
import { requireOnline } from './fallback';
import { newId } from './ids';
import { isModuleKey, type ModuleKey } from './modules';
import type { Row } from './types';

function moduleValues(rows: Row[]): string[] {
  return rows.map((row) => row.module).filter((module): module is string => typeof module === 'string');
}

async function localModules(memberId: string): Promise<string[]> {
  try {
    return moduleValues(await permissionDeps().entities.UserModuleAccess.filter({ artist_member_id: memberId }));
  } catch {
    return [];
  }
}

export async function getModuleAccessForMember(memberId: string): Promise<string[]> {
  if (!online()) return localModules(memberId);
  const { data, error } = await permissionDeps().backend.select('user_module_access', 'module', { eq: { artist_member_id: memberId } });
  if (error?.unanswered) return localModules(memberId);
  if (error) {
    console.error('[Permissions] Could not read module access:', error.message);
    return [];
  }
  return moduleValues(data ?? []);
}

/**
 * Makes the member's grants exactly `modules`. New rows are added before rows that are no longer
 * wanted are removed, so a failure part-way never strips every grant; any failure is thrown, so a
 * revocation that did not happen never looks done.
 */
export async function setModuleAccess(memberId: string, modules: readonly string[]): Promise<void> {
  requireOnline('Setting module access requires internet connection');
  const unknown = modules.filter((module) => !isModuleKey(module));
  if (unknown.length > 0) throw new Error('Unknown module: ' + unknown.join(', '));
  const wanted = new Set(modules as readonly ModuleKey[]);
  const { backend } = permissionDeps();

  const current = await backend.select('user_module_access', 'id, module', { eq: { artist_member_id: memberId } });
  if (current.error) {
    console.error('[Permissions] Error setting module access:', current.error.message);
    throw new Error(current.error.message);
  }
  const existing = current.data ?? [];
  const have = new Set(moduleValues(existing));

  const added = [...wanted].filter((module) => !have.has(module)).map((module) => ({ id: newId(), artist_member_id: memberId, module }));
  if (added.length > 0) {
    const { error } = await backend.insert('user_module_access', added, 'id, artist_member_id, module');
    if (error) {
      console.error('[Permissions] Error setting module access:', error.message);
      throw new Error(error.message);
    }
  }

  const removed = existing.filter((row) => !wanted.has(row.module as ModuleKey)).map((row) => String(row.id));
  if (removed.length > 0) {
    const { error } = await backend.remove('user_module_access', { eq: { artist_member_id: memberId }, in: { id: removed } });
    if (error) {
      // Grants were added; a revocation that did not happen must not look done.
      invalidatePermissionCache();
      console.error('[Permissions] Error removing module access:', error.message);
      throw new Error(error.message);
    }
  }
  invalidatePermissionCache();
}
