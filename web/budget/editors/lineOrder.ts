// The order of an editor's lines after one was dragged: every line of the list takes its new index as
// `order`, and only the lines whose order changed are written.

export interface OrderChange {
  id: string;
  order: number;
}

/** A line's stored order, or null when it has none. */
function storedOrder(order: unknown): number | null {
  if (order === null || order === undefined || order === '') return null;
  const value = Number(order);
  return Number.isFinite(value) ? value : null;
}

type Ordered = { id: string; order?: unknown };

export function reorderedOrders(lines: readonly Ordered[], from: number, to: number): OrderChange[] {
  return reorderedGroupOrders(lines.map((line) => [line]), from, to);
}

/**
 * The same for a list whose rows may each stand for several lines (a consolidated group of nights): the rows
 * move as wholes, and every line takes its index in the list read row by row.
 */
export function reorderedGroupOrders(rows: readonly (readonly Ordered[])[], from: number, to: number): OrderChange[] {
  if (from === to || from < 0 || from >= rows.length || to < 0 || to >= rows.length) return [];
  const moved = [...rows];
  const [row] = moved.splice(from, 1);
  moved.splice(to, 0, row);
  return moved.flat().flatMap((item, index) => (storedOrder(item.order) === index ? [] : [{ id: item.id, order: index }]));
}
