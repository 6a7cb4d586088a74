// Table objects of the facade: the small Dexie-like surface the sync engine and sign-in use, over whichever
// adapter is in use, so both stores behave alike.
import type { StorageAdapter, StoredRow, SyncQueueEntry } from './adapters/contract';
import { SYNC_QUEUE, keyOf } from './schema';

type Changes = Record<string, unknown>;

export interface Collection {
  toArray(): Promise<StoredRow[]>;
  count(): Promise<number>;
  first(): Promise<StoredRow | null>;
  /** Removes the matching rows; answers how many. */
  delete(): Promise<number>;
  /** Merges `changes` into every matching row; answers how many. */
  modify(changes: Changes): Promise<number>;
  sortBy(field: string): Promise<StoredRow[]>;
}

function compareValues(a: unknown, b: unknown): number {
  if (a === b) return 0;
  if (a === undefined || a === null) return -1;
  if (b === undefined || b === null) return 1;
  return (a as never) < (b as never) ? -1 : (a as never) > (b as never) ? 1 : 0;
}

export class TableHandle {
  constructor(
    readonly name: string,
    private readonly adapter: () => Promise<StorageAdapter>,
  ) {}

  private get key(): string {
    return keyOf(this.name);
  }

  async get(key: unknown): Promise<StoredRow | null> {
    return (await this.adapter()).get(this.name, key);
  }

  async put(record: StoredRow): Promise<StoredRow> {
    return (await this.adapter()).put(this.name, record);
  }

  async add(record: StoredRow): Promise<StoredRow> {
    return (await this.adapter()).add(this.name, record);
  }

  async delete(key: unknown): Promise<void> {
    await (await this.adapter()).remove(this.name, key);
  }

  /** Read, merge and write back under the same key; answers 1, or 0 when the key is absent. */
  async update(key: unknown, changes: Changes): Promise<number> {
    const adapter = await this.adapter();
    const row = await adapter.get(this.name, key);
    if (!row) return 0;
    await this.writeMerged(adapter, row, changes);
    return 1;
  }

  async bulkPut(records: StoredRow[]): Promise<StoredRow[]> {
    return (await this.adapter()).bulkPut(this.name, records);
  }

  async bulkDelete(keys: unknown[]): Promise<void> {
    await (await this.adapter()).bulkDelete(this.name, keys);
  }

  async toArray(): Promise<StoredRow[]> {
    return (await this.adapter()).toArray(this.name);
  }

  async count(): Promise<number> {
    return (await this.adapter()).count(this.name);
  }

  async clear(): Promise<void> {
    await (await this.adapter()).clear(this.name);
  }

  filter(predicate: (row: StoredRow) => boolean): Collection {
    return this.collection(async (adapter) => adapter.filter(this.name, predicate));
  }

  where(field: string): { equals(value: unknown): Collection };
  where(conditions: Record<string, unknown>): Collection;
  where(fieldOrConditions: string | Record<string, unknown>): Collection | { equals(value: unknown): Collection } {
    if (typeof fieldOrConditions === 'string') {
      return {
        equals: (value: unknown) => this.collection((adapter) => adapter.where(this.name, fieldOrConditions, value)),
      };
    }
    const conditions = fieldOrConditions;
    return this.collection((adapter) => adapter.whereMultiple(this.name, conditions));
  }

  private async writeMerged(adapter: StorageAdapter, row: StoredRow, changes: Changes): Promise<void> {
    const key = row[this.key];
    if (this.name === SYNC_QUEUE) {
      // Queue entries change in place; a put would append a copy.
      await adapter.updateSyncQueueItem(Number(key), changes as Partial<SyncQueueEntry>);
      return;
    }
    await adapter.put(this.name, { ...row, ...changes, [this.key]: key });
  }

  private collection(read: (adapter: StorageAdapter) => Promise<StoredRow[]>): Collection {
    const rows = async () => read(await this.adapter());
    return {
      toArray: rows,
      count: async () => (await rows()).length,
      first: async () => (await rows())[0] ?? null,
      delete: async () => {
        const adapter = await this.adapter();
        const matching = await read(adapter);
        for (const row of matching) await adapter.remove(this.name, row[this.key]);
        return matching.length;
      },
      modify: async (changes: Changes) => {
        const adapter = await this.adapter();
        const matching = await read(adapter);
        for (const row of matching) await this.writeMerged(adapter, row, changes);
        return matching.length;
      },
      sortBy: async (field: string) => (await rows()).sort((a, b) => compareValues(a[field], b[field])),
    };
  }
}
