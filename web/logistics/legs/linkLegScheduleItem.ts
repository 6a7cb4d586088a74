// Every leg with a departure or arrival time is mirrored as one "travel" item of the day's schedule. A save of
// the leg writes the mirrored fields of its item again; the leg keeps the item's id.
import type { TravelLegRecord } from '../../store/entityMap';
import { travelModeLabel } from '../travelModes';
import { dayOffsetOf } from './legOrder';

type Row = Record<string, unknown>;

/** The parts of the entity interface linking uses. */
export interface LinkPorts {
  scheduleItems: {
    get(id: string): Promise<Row | null>;
    create(record: Row): Promise<Row>;
    update(id: string, changes: Row): Promise<unknown>;
  };
  legs: { update(id: string, changes: Row): Promise<unknown> };
}

export type LinkOutcome = { action: 'updated' | 'created'; itemId: string } | { action: 'none' };

type LegValues = Partial<TravelLegRecord>;

export function legItemTitle(leg: LegValues): string {
  return travelModeLabel(leg.travel_type) + ': ' + (leg.origin_name || 'Origin') + ' → ' + (leg.destination_name || 'Destination');
}

/** The item fields a leg decides (without its tour and day, which an item gets once, on creation). */
export function legItemFields(leg: LegValues, title: (leg: LegValues) => string = legItemTitle): Row {
  const everyone = !leg.visibility_mode;
  return {
    title: title(leg),
    start_time: leg.departure_time || leg.arrival_time || null,
    end_time: leg.arrival_time || null,
    estimated_duration_minutes: leg.estimated_duration_minutes ?? null,
    description: leg.details || '',
    item_type: 'travel',
    date_offset: leg.departure_date_offset ? dayOffsetOf(leg.departure_date_offset) : 'day_of',
    visibility_mode: everyone ? 'everyone' : leg.visibility_mode,
    visible_user_ids: everyone ? [] : (leg.visible_user_ids ?? []),
  };
}

/**
 * Updates the leg's item from the leg as saved, or creates and links one when the leg has a time. An item that
 * was deleted on its own (the leg still naming it) is replaced by a new one rather than patched into a row
 * without tour or day.
 */
export async function linkLegScheduleItem(
  leg: LegValues,
  legId: string | null | undefined,
  ports: LinkPorts,
  title: (leg: LegValues) => string = legItemTitle,
): Promise<LinkOutcome> {
  const linked = leg.linked_schedule_item_id;
  if (linked && (await ports.scheduleItems.get(linked))) {
    await ports.scheduleItems.update(linked, legItemFields(leg, title));
    return { action: 'updated', itemId: linked };
  }
  if (!legId || !(leg.departure_time || leg.arrival_time)) return { action: 'none' };
  const item = await ports.scheduleItems.create({ tour_id: leg.tour_id, venue_id: leg.venue_id, ...legItemFields(leg, title) });
  const itemId = String(item.id);
  await ports.legs.update(legId, { linked_schedule_item_id: itemId });
  return { action: 'created', itemId };
}
