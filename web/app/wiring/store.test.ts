// The start-up snapshot is taken by the real synchronisation engine once the first full synchronisation
// of a browser completes.
import { describe, expect, it, vi } from 'vitest';
import { BOOTSTRAP_BACKUP_KEY } from '../bootstrap/bootstrapBackup';

const shown = vi.hoisted(() => ({ warnings: [] as string[] }));
vi.mock('../../foundation/ui/toaster', () => ({ toast: { warning: (message: string) => shown.warnings.push(message) } }));

describe('start-up snapshot wiring', () => {
  it('writes the snapshot when the engine marks the first full synchronisation complete', async () => {
    for (const method of ['info', 'log', 'warn'] as const) vi.spyOn(console, method).mockImplementation(() => undefined);
    window.localStorage.clear();
    const { offlineDb, dbReady } = await import('../../store/offlineDb');
    await import('./store');
    await dbReady;
    await offlineDb.table('artists').put({ id: 'a1', name: 'Band', owner_email: 'ann@example.com', updated_at: '2026-01-01T00:00:00.000Z' });

    const { markInitialSyncComplete } = await import('../../store/sync/pull');
    await markInitialSyncComplete();

    await vi.waitFor(() => expect(window.localStorage.getItem(BOOTSTRAP_BACKUP_KEY)).not.toBeNull());
    const snapshot = JSON.parse(window.localStorage.getItem(BOOTSTRAP_BACKUP_KEY)!);
    expect(snapshot.tables.artists).toEqual([{ id: 'a1', name: 'Band', owner_email: 'ann@example.com' }]);
    vi.restoreAllMocks();
  }, 30000);

  it('shows what a drain tells the user as a warning toast', async () => {
    await import('./store');
    const { syncHooks } = await import('../../store/sync/engineContext');
    syncHooks().notifyUser('1 record you edited offline was deleted on another device; your changes to it were not applied');
    expect(shown.warnings).toEqual(['1 record you edited offline was deleted on another device; your changes to it were not applied']);
  });
});
