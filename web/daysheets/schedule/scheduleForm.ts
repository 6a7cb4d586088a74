// The schedule form: its values, the values an item opens the form with, the record a save writes, and the
// ticked items of a bulk delete.
import type { VisibilityChange } from '../visibility/VisibilitySelector';

type Row = Record<string, unknown>;

export interface ScheduleFormState {
  title: string;
  item_type: string;
  travel_sub_type: string;
  pickup_address: string;
  /** Whole hours and remaining minutes of a cross-zone travel time, as typed ("" when blank). */
  duration_hours: string;
  duration_minutes: string;
  start_time: string;
  end_time: string;
  date_offset: string;
  description: string;
  custom_color: string | null;
  visibility: VisibilityChange;
}

export const emptyScheduleForm = (): ScheduleFormState => ({
  title: '',
  item_type: 'general',
  travel_sub_type: '',
  pickup_address: '',
  duration_hours: '',
  duration_minutes: '',
  start_time: '',
  end_time: '',
  date_offset: 'day_of',
  description: '',
  custom_color: null,
  visibility: { visibility_mode: 'everyone', visible_user_ids: [] },
});

const text = (value: unknown) => (typeof value === 'string' ? value : '');

export const takesAddress = (itemType: string) => itemType === 'bus_pickup' || itemType === 'drop_off';
export const isTravel = (itemType: string) => itemType === 'travel';

/** The form filled from a stored item (its duration split into whole hours and remaining minutes). */
export function scheduleFormOf(item: Row): ScheduleFormState {
  const minutes = typeof item.estimated_duration_minutes === 'number' && item.estimated_duration_minutes > 0 ? item.estimated_duration_minutes : null;
  return {
    title: text(item.title) || text(item.activity),
    item_type: text(item.item_type) || 'general',
    travel_sub_type: text(item.travel_sub_type),
    pickup_address: text(item.pickup_address),
    duration_hours: minutes === null ? '' : String(Math.floor(minutes / 60)),
    duration_minutes: minutes === null ? '' : String(minutes % 60),
    start_time: text(item.start_time).slice(0, 5),
    end_time: text(item.end_time).slice(0, 5),
    date_offset: text(item.date_offset) || 'day_of',
    description: text(item.description),
    custom_color: text(item.custom_color) || null,
    visibility: { visibility_mode: item.visibility_mode === 'selected_users' ? 'selected_users' : 'everyone', visible_user_ids: Array.isArray(item.visible_user_ids) ? (item.visible_user_ids as string[]) : [] },
  };
}

/** Hours × 60 + minutes when either was entered and the sum is above 0, else null. */
export function durationMinutesOf(hours: string, minutes: string): number | null {
  if (!hours.trim() && !minutes.trim()) return null;
  const total = (Number.parseInt(hours, 10) || 0) * 60 + (Number.parseInt(minutes, 10) || 0);
  return total > 0 ? total : null;
}

/** "Please select at least one user for visibility" applies: selected users without anyone ticked. */
export function lacksSelectedUsers(visibility: VisibilityChange): boolean {
  return visibility.visibility_mode === 'selected_users' && visibility.visible_user_ids.length === 0;
}

/** The record a save writes (creating or updating): the address and travel type only where the type has them. */
export function scheduleItemRecord(form: ScheduleFormState, tourId: string, venueId: string): Row {
  const title = form.title.trim();
  const itemType = form.item_type || 'general';
  return {
    tour_id: tourId,
    venue_id: venueId,
    title,
    activity: title,
    start_time: form.start_time,
    time: form.start_time,
    description: form.description.trim() || null,
    item_type: itemType,
    travel_sub_type: isTravel(itemType) ? form.travel_sub_type || null : null,
    pickup_address: takesAddress(itemType) ? form.pickup_address.trim() || null : null,
    date_offset: form.date_offset || 'day_of',
    visibility_mode: form.visibility.visibility_mode,
    visible_user_ids: form.visibility.visible_user_ids,
    estimated_duration_minutes: durationMinutesOf(form.duration_hours, form.duration_minutes),
    ...(form.end_time ? { end_time: form.end_time } : {}),
    custom_color: form.custom_color || null,
  };
}

/** The ticked items after "Select All" / "Deselect": all visible ones, or none when all were ticked. */
export function toggledSelectAll(selected: ReadonlySet<string>, visibleIds: readonly string[]): Set<string> {
  const allTicked = visibleIds.length > 0 && visibleIds.every((id) => selected.has(id));
  return allTicked ? new Set() : new Set(visibleIds);
}

export function toggledItem(selected: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(selected);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

/** Only ticked items that are still listed count (an item deleted elsewhere drops out). */
export function tickedVisible(selected: ReadonlySet<string>, visibleIds: readonly string[]): string[] {
  return visibleIds.filter((id) => selected.has(id));
}

export const bulkDeleteMessage = (count: number) => `Delete ${count} items?`;

/** Deletes the ticked items one after another; a failure stops the run there and reaches the caller. */
export async function deleteOneAfterAnother(ids: readonly string[], remove: (id: string) => Promise<unknown>): Promise<void> {
  for (const id of ids) await remove(id);
}
