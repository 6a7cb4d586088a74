// Deletions "on another device" for tests against the running local backend. The backend's deletion log announces a
// deletion only once every transaction older than it has ended (its cursor is the oldest transaction still open),
// so while other tests write to the same database a pull right after a delete may not learn of it yet; it does at a
// later pull. A test that means "the next pull after the deletion is announced" deletes through this helper.
import type { SupabaseClient } from '@supabase/supabase-js';

/** How long the log may take to announce a deletion before the test fails. */
const ANNOUNCE_WAIT_MS = 30_000;
const POLL_MS = 50;

type Answer = { error: { message: string } | null };

async function logSince(reader: SupabaseClient, table: string, after: string | null): Promise<{ cursor: string; ids: string[] }> {
  const { data, error } = await reader.rpc('deleted_since', { p_table: table, p_after: after });
  if (error) throw new Error(`The deletion log of ${table} was not read: ${error.message}`);
  const answer = data as { cursor: string; ids: unknown[] };
  return { cursor: answer.cursor, ids: answer.ids.map(String) };
}

/**
 * Runs `remove` (a delete made elsewhere, which must succeed), then waits until the backend's deletion log answers
 * `reader` each id of `announced` (table → ids). Throws naming what was never announced.
 */
export async function deleteElsewhere(reader: SupabaseClient, announced: Record<string, string[]>, remove: () => PromiseLike<Answer>): Promise<void> {
  const cursors = new Map<string, string>();
  for (const table of Object.keys(announced)) cursors.set(table, (await logSince(reader, table, null)).cursor);
  const { error } = await remove();
  if (error) throw new Error(`The delete was refused: ${error.message}`);
  const deadline = Date.now() + ANNOUNCE_WAIT_MS;
  for (;;) {
    const missing: string[] = [];
    for (const [table, ids] of Object.entries(announced)) {
      const seen = new Set((await logSince(reader, table, cursors.get(table) ?? null)).ids);
      for (const id of ids) if (!seen.has(id)) missing.push(`${table}/${id}`);
    }
    if (missing.length === 0) return;
    if (Date.now() > deadline) throw new Error(`The deletion log never announced ${missing.join(', ')}`);
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
}
