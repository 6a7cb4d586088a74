// Full pulls of the tables that decide what the user may see and do, so permission checks answer offline.
import { errorText } from '../adapters/contract';
import { storeBackend } from '../backendPorts';
import { hydrateTable } from './pull';

export const PERMISSION_DATA_TABLES = ['artist_members', 'user_module_access', 'tour_members', 'profiles', 'tours', 'artists'] as const;

export interface PermissionSyncResult {
  success: string[];
  failed: string[];
}

export async function syncPermissionData(): Promise<PermissionSyncResult> {
  const result: PermissionSyncResult = { success: [], failed: [] };
  if (!storeBackend().isOnline()) {
    console.info('[SyncEngine] Offline — skipping permission data sync');
    return result;
  }
  for (const table of PERMISSION_DATA_TABLES) {
    try {
      if (!(await hydrateTable(table))) throw new Error('the backend refused the read');
      result.success.push(table);
    } catch (error) {
      console.warn('[SyncEngine] Permission data sync failed for ' + table + ':', errorText(error));
      result.failed.push(table);
    }
  }
  console.info(`[SyncEngine] Permission data synced: ${result.success.length} ok, ${result.failed.length} failed`);
  return result;
}
