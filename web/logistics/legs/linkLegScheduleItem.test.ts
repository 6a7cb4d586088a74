// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { linkLegScheduleItem, type LinkPorts } from './linkLegScheduleItem';

type Row = Record<string, unknown>;

function memoryPorts() {
  const items = new Map<string, Row>();
  const legs = new Map<string, Row>();
  let next = 1;
  const ports: LinkPorts = {
    scheduleItems: {
      get: async (id) => items.get(id) ?? null,
      create: async (record) => {
        const item = { ...record, id: 'item-' + next++ };
        items.set(item.id, item);
        return item;
      },
      update: async (id, changes) => items.set(id, { ...items.get(id), ...changes }),
    },
    legs: { update: async (id, changes) => legs.set(id, { ...legs.get(id), ...changes }) },
  };
  return { ports, items, legs };
}

const base = { tour_id: 'tour', venue_id: 'day', travel_type: 'flight', origin_name: 'LHR', destination_name: 'JFK' };

describe('linking a leg to its schedule item', () => {
  it('links nothing to a leg without times, and creates the item once a time is added', async () => {
    const { ports, items } = memoryPorts();
    expect(await linkLegScheduleItem(base, 'leg-1', ports)).toEqual({ action: 'none' });
    expect(items.size).toBe(0);

    const outcome = await linkLegScheduleItem({ ...base, departure_time: '10:00' }, 'leg-1', ports);
    expect(outcome).toEqual({ action: 'created', itemId: 'item-1' });
    expect(items.get('item-1')).toEqual({
      id: 'item-1',
      tour_id: 'tour',
      venue_id: 'day',
      title: 'Flight: LHR → JFK',
      start_time: '10:00',
      end_time: null,
      estimated_duration_minutes: null,
      description: '',
      item_type: 'travel',
      date_offset: 'day_of',
      visibility_mode: 'everyone',
      visible_user_ids: [],
    });
  });

  it('writes the leg\'s fields over its item on every save, also without times', async () => {
    const { ports, items, legs } = memoryPorts();
    await linkLegScheduleItem({ ...base, departure_time: '10:00' }, 'leg-1', ports);
    const linked = { ...base, linked_schedule_item_id: legs.get('leg-1')?.linked_schedule_item_id as string };
    const outcome = await linkLegScheduleItem({ ...linked, travel_type: 'car', origin_name: '', arrival_time: '18:00', departure_date_offset: 'day_after', visibility_mode: 'selected_users', visible_user_ids: ['v'] }, 'leg-1', ports);
    expect(outcome).toEqual({ action: 'updated', itemId: 'item-1' });
    expect(items.get('item-1')).toMatchObject({ tour_id: 'tour', title: 'Drive: Origin → JFK', start_time: '18:00', end_time: '18:00', date_offset: 'day_after', visibility_mode: 'selected_users', visible_user_ids: ['v'] });
    expect(items.size).toBe(1);
  });

  it('creates and links a new item when the linked one was deleted on its own', async () => {
    const { ports, items, legs } = memoryPorts();
    await linkLegScheduleItem({ ...base, departure_time: '10:00' }, 'leg-1', ports);
    items.delete('item-1');
    const outcome = await linkLegScheduleItem({ ...base, departure_time: '10:00', linked_schedule_item_id: 'item-1' }, 'leg-1', ports);
    expect(outcome).toEqual({ action: 'created', itemId: 'item-2' });
    expect(legs.get('leg-1')?.linked_schedule_item_id).toBe('item-2');
    expect(items.get('item-2')).toMatchObject({ tour_id: 'tour', venue_id: 'day', title: 'Flight: LHR → JFK', start_time: '10:00', item_type: 'travel' });
    expect(items.has('item-1')).toBe(false);
  });
});
