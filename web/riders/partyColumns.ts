// The touring party's custom columns: adding one (with its refusals) and removing one from every row.

export const BUILT_IN_PARTY_COLUMNS = ['Name', 'Role'];

/** The columns with a new one appended, or the error text to show. */
export function addPartyColumn(columns: readonly string[] | null | undefined, typed: string): { columns: string[] } | { error: string } | null {
  const name = typed.trim().slice(0, 30);
  if (!name) return null;
  const list = [...(columns ?? [])];
  if (list.some((c) => c.toLowerCase() === name.toLowerCase())) return { error: '"' + name + '" already exists' };
  if (BUILT_IN_PARTY_COLUMNS.some((c) => c.toLowerCase() === name.toLowerCase())) return { error: '"' + name + '" clashes with a built-in column' };
  return { columns: [...list, name] };
}

/** A member's custom fields with one cell set; an emptied cell removes its key. */
export function withPartyCell(fields: unknown, column: string, value: string): Record<string, string> {
  const next: Record<string, string> = { ...(fields && typeof fields === 'object' ? (fields as Record<string, string>) : {}) };
  if (value.trim() === '') delete next[column];
  else next[column] = value;
  return next;
}

export function withoutPartyColumn(fields: unknown, column: string): Record<string, string> | null {
  if (!fields || typeof fields !== 'object' || !(column in fields)) return null;
  const next = { ...(fields as Record<string, string>) };
  delete next[column];
  return next;
}
