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

export function reorderedOrders(lines: readonly { id: string; order?: unknown }[], from: number, to: number): OrderChange[] {
  if (from === to || from < 0 || from >= lines.length || to < 0 || to >= lines.length) return [];
  const moved = [...lines];
  const [line] = moved.splice(from, 1);
  moved.splice(to, 0, line);
  return moved.flatMap((item, index) => (storedOrder(item.order) === index ? [] : [{ id: item.id, order: index }]));
}
