// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { BOOTSTRAP_BACKUP_KEY, createBootstrapBackup, type Preferences, type SnapshotStore } from './bootstrapBackup';

type Row = Record<string, unknown>;

function memoryStore(tables: Record<string, Row[]>, failing: string[] = []): SnapshotStore & { tables: Record<string, Row[]> } {
  return {
    tables,
    hasTable: (name) => name in tables,
    toArray: async (name) => [...(tables[name] ?? [])],
    count: async (name) => {
      if (failing.includes(name)) throw new Error('locked');
      return (tables[name] ?? []).length;
    },
    bulkPut: async (name, rows) => {
      if (failing.includes(name)) throw new Error('locked');
      tables[name] = [...(tables[name] ?? []), ...rows];
    },
  };
}

function memoryPreferences(): Preferences & { values: Map<string, string> } {
  const values = new Map<string, string>();
  return { values, get: async (key) => values.get(key) ?? null, set: async (key, value) => void values.set(key, value) };
}

const empty = () => ({ profiles: [], artists: [], artist_members: [], artist_permissions: [], tours: [], tour_dates: [] });

describe('bootstrap snapshot', () => {
  beforeEach(() => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });

  it('keeps only the listed fields of live rows, and writes nothing for an empty store', async () => {
    const prefs = memoryPreferences();
    const store = memoryStore(empty());
    const backup = createBootstrapBackup(store, prefs, () => false);
    await backup.backupBootstrap();
    expect(prefs.values.size).toBe(0);

    store.tables.tours = [
      { id: 't1', name: 'Spring', artist_name: 'Nova', budget_currency: 'GBP', _pendingSync: true },
      { id: 't2', name: 'Gone', _deleted: 1 },
    ];
    await backup.backupBootstrap();
    const snapshot = JSON.parse(prefs.values.get(BOOTSTRAP_BACKUP_KEY)!);
    expect(snapshot.version).toBe(1);
    expect(snapshot.tables.tours).toEqual([{ id: 't1', name: 'Spring', artist_name: 'Nova' }]);
    expect(console.info).toHaveBeenCalledWith('[BootstrapBackup] Snapshot saved: 1 rows across 6 tables');
  });

  it('restores an evicted store from the snapshot, skipping a table that fails', async () => {
    const prefs = memoryPreferences();
    const full = memoryStore({ ...empty(), artists: [{ id: 'a1', name: 'Nova' }], tours: [{ id: 't1', name: 'Spring' }] });
    await createBootstrapBackup(full, prefs, () => false).backupBootstrap();

    const evicted = memoryStore(empty(), ['tours']);
    const answer = await createBootstrapBackup(evicted, prefs, () => false).restoreBootstrapIfMissing();
    expect(answer).toMatchObject({ restored: true, restoredCounts: { artists: 1 } });
    expect(evicted.tables.artists).toEqual([{ id: 'a1', name: 'Nova' }]);
    expect(console.warn).toHaveBeenCalledWith('[BootstrapBackup] Restore tours failed:', expect.any(Error));
  });

  it.each([
    ['a populated store', { ...empty(), artists: [{ id: 'a' }], tours: [{ id: 't' }] }, false, 'critical_tables_populated'],
    ['no snapshot', empty(), false, 'no_backup'],
    ['the desktop', empty(), true, 'no_backup'],
  ])('with %s nothing is restored', async (_, tables, desktop, reason) => {
    const prefs = memoryPreferences();
    prefs.values.set(BOOTSTRAP_BACKUP_KEY, JSON.stringify({ savedAt: 1, version: 1, tables: { artists: [{ id: 'x' }] } }));
    if (reason === 'no_backup' && !desktop) prefs.values.clear();
    const store = memoryStore(tables);
    const answer = await createBootstrapBackup(store, prefs, () => desktop).restoreBootstrapIfMissing();
    expect(answer).toMatchObject({ restored: false, reason });
  });

  it('the diagnostic names missing and failing tables', async () => {
    const store = memoryStore({ profiles: [{ id: 'p' }], artists: [], tours: [], tour_dates: [], artist_members: [] }, ['artists']);
    const counts = await createBootstrapBackup(store, memoryPreferences(), () => false).logCacheDiagnostic();
    expect(counts).toMatchObject({ profiles: 1, artists: 'err: locked', artist_permissions: 'no-table' });
  });
});
