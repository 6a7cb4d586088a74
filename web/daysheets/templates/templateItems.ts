// Day-sheet templates: the item form a template keeps, which shows a range covers, and the schedule items a
// template becomes on each target show.

export interface TemplateItem {
  title: string;
  start_time: string;
  end_time: string | null;
  description: string | null;
  item_type: string;
  travel_sub_type: string | null;
  date_offset: string;
}

/** An item as the editor holds it: any field may be missing or blank. */
export type DraftTemplateItem = Partial<Record<keyof TemplateItem, string | null | undefined>>;

const trimmed = (value: string | null | undefined) => (value ?? '').trim();

/** Keeps the items with a trimmed title and a start time, in the stored template form. */
export function normaliseTemplateItems(items: readonly DraftTemplateItem[]): TemplateItem[] {
  return items
    .filter((item) => trimmed(item.title) !== '' && trimmed(item.start_time) !== '')
    .map((item) => {
      const itemType = trimmed(item.item_type) || 'general';
      return {
        title: trimmed(item.title),
        start_time: trimmed(item.start_time),
        end_time: trimmed(item.end_time) || null,
        description: trimmed(item.description) || null,
        item_type: itemType,
        travel_sub_type: itemType === 'travel' ? trimmed(item.travel_sub_type) || null : null,
        date_offset: trimmed(item.date_offset) || 'day_of',
      };
    });
}

/** Whether the editor may save: a name that is not blank and at least one item with a title and a start. */
export function templateSavable(name: string, items: readonly DraftTemplateItem[]): boolean {
  return name.trim() !== '' && normaliseTemplateItems(items).length > 0;
}

/** The items a stored template holds (an absent or malformed `template_data` holds none). */
export function templateItemsOf(templateData: unknown): TemplateItem[] {
  const items = (templateData as { items?: unknown } | null)?.items;
  return Array.isArray(items) ? normaliseTemplateItems(items as DraftTemplateItem[]) : [];
}

export interface RangeDay {
  id: string;
  date?: string | null;
  name?: string | null;
  city?: string | null;
}

/** Every day whose date lies between from and to (inclusive, compared as date text), sorted by date. */
export function daysInRange<D extends RangeDay>(days: readonly D[], from: string, to: string): D[] {
  if (!from || !to || from > to) return [];
  return days
    .filter((day) => {
      const date = (day.date ?? '').slice(0, 10);
      return date !== '' && date >= from && date <= to;
    })
    .sort((a, b) => String(a.date).localeCompare(String(b.date)));
}

/** The schedule items a template adds to the target days: every day, every item in order. */
export function scheduleItemsFromTemplate(tourId: string, dayIds: readonly string[], items: readonly TemplateItem[]): Record<string, unknown>[] {
  return dayIds.flatMap((venueId) =>
    items.map((item) => ({
      tour_id: tourId,
      venue_id: venueId,
      title: item.title,
      start_time: item.start_time,
      time: item.start_time,
      activity: item.title,
      description: item.description ?? null,
      item_type: item.item_type || 'general',
      travel_sub_type: item.item_type === 'travel' ? item.travel_sub_type : null,
      date_offset: item.date_offset || 'day_of',
      visibility_mode: 'everyone',
      visible_user_ids: [],
      ...(item.end_time ? { end_time: item.end_time } : {}),
    })),
  );
}

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? '' : 's'}`;

/** "Added 12 items across 4 shows." */
export function appliedMessage(itemCount: number, showCount: number): string {
  return `Added ${plural(itemCount, 'item')} across ${plural(showCount, 'show')}.`;
}

/** "3 items" on a template card; "4 shows" in the range preview and the apply button. */
export const countOf = plural;
