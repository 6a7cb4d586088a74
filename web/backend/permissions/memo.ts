// Small in-memory memos for one page life.

/** Entries that stay fresh for `ttlMs` after they were written. */
export class TimedMemo<V> {
  private readonly entries = new Map<string, { value: V; at: number }>();

  constructor(private readonly ttlMs: number) {}

  /** The fresh entry's value, or undefined (a stale entry is dropped). */
  fresh(key: string): V | undefined {
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    if (Date.now() - entry.at >= this.ttlMs) {
      this.entries.delete(key);
      return undefined;
    }
    return entry.value;
  }

  set(key: string, value: V): V {
    this.entries.set(key, { value, at: Date.now() });
    return value;
  }

  clear(): void {
    this.entries.clear();
  }
}

export const PERMISSIONS_MEMO_TTL_MS = 60000;
export const SUPER_ADMIN_MEMO_TTL_MS = 60000;
