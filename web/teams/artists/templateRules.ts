// Task templates of an artist: offsets as typed and shown, and item order.
import type { TaskTemplateItem } from './artistTypes';

/** A whole number of days; 0 when empty or unreadable. */
export function parseOffset(text: string): number {
  const value = Number.parseInt(text.trim(), 10);
  return Number.isFinite(value) ? value : 0;
}

/** "+n" after the show, "-n" before, "0" on the day. */
export function offsetBadge(offset: unknown): string {
  const value = typeof offset === 'number' && Number.isFinite(offset) ? offset : 0;
  return value > 0 ? `+${value}` : String(value);
}

export function itemCount(count: number): string {
  return `${count} ${count === 1 ? 'item' : 'items'}`;
}

export function sortedItems(items: readonly TaskTemplateItem[]): TaskTemplateItem[] {
  return [...items].sort((a, b) => Number(a.sort_order ?? 0) - Number(b.sort_order ?? 0));
}
