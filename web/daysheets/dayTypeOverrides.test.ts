// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { dayCaption, mergeDayTypeOverrides, saveDayTypeOverrides, type OverrideStore, type StoredOverride } from './dayTypeOverrides';

describe('mergeDayTypeOverrides', () => {
  it.each([
    ['no row keeps the default', [], 'show_day', 'Show Day', 'linear-gradient(135deg, #9A3412 0%, #EA580C 100%)', 'Music'],
    ['only color_from keeps the default second stop', [{ type_key: 'show_day', color_from: '#111111' }], 'show_day', 'Show Day', 'linear-gradient(135deg, #111111 0%, #EA580C 100%)', 'Music'],
    ['only a label keeps colours and icon', [{ type_key: 'day_off', label: 'Rest' }], 'day_off', 'Rest', 'linear-gradient(135deg, #065F46 0%, #10B981 100%)', 'Sun'],
    ['an empty label keeps the default', [{ type_key: 'day_off', label: '', icon_name: 'Plane' }], 'day_off', 'Day Off', 'linear-gradient(135deg, #065F46 0%, #10B981 100%)', 'Plane'],
  ])('%s', (_name, rows, key, label, gradient, icon) => {
    const merged = mergeDayTypeOverrides(rows)[key as 'show_day'];
    expect(merged.label).toBe(label);
    expect(merged.gradient).toBe(gradient);
    expect(merged.icon).toBe(icon);
  });

  it('marks "No colour" without regard to case and builds the header from the hero stops', () => {
    const merged = mergeDayTypeOverrides([
      { type_key: 'travel_day', color_from: '#475569', color_to: '#64748B', color_from_hero: '#FFFFFF', color_to_hero: '#F8FAFC' },
    ]);
    expect(merged.travel_day.noColour).toBe(true);
    expect(merged.travel_day.gradientHero).toBe('linear-gradient(135deg, #FFFFFF 0%, #F8FAFC 100%)');
    expect(merged.show_day.noColour).toBe(false);
  });

  it('a festival day is captioned as a show day', () => {
    const merged = mergeDayTypeOverrides([{ type_key: 'travel_day', label: 'Drive' }]);
    expect(dayCaption({ name: 'Glastonbury', day_type: 'festival_day' }, merged)).toBe('Glastonbury');
    expect(dayCaption({ name: '', day_type: null }, merged)).toBe('TBC');
    expect(dayCaption({ name: 'Hall', day_type: 'travel_day' }, merged)).toBe('Drive');
  });
});

function memoryStore(rows: StoredOverride[]): OverrideStore & { rows: StoredOverride[]; calls: string[] } {
  const calls: string[] = [];
  return {
    rows,
    calls,
    async filter(where) {
      return rows.filter((row) => row.artist_id === where.artist_id);
    },
    async create(record) {
      calls.push(`create ${record.type_key} ${JSON.stringify(record)}`);
      rows.push({ id: `new-${record.type_key}`, ...record } as StoredOverride);
    },
    async update(id, changes) {
      calls.push(`update ${id} ${JSON.stringify(changes)}`);
      Object.assign(rows.find((row) => row.id === id)!, changes);
    },
    async delete(id) {
      calls.push(`delete ${id}`);
      rows.splice(rows.findIndex((row) => row.id === id), 1);
    },
  };
}

const dialogRow = (type_key: string, fields: Record<string, string | null> = {}) => ({
  type_key, label: null, color_from: null, color_to: null, color_from_hero: null, color_to_hero: null, ...fields,
});

describe('saveDayTypeOverrides', () => {
  it('deletes an emptied row, updates a filled one without touching its icon, creates only filled new rows', async () => {
    const store = memoryStore([
      { id: 'r1', artist_id: 'a1', type_key: 'show_day', color_from: '#475569', color_to: '#64748B', icon_name: 'Star' },
      { id: 'r2', artist_id: 'a1', type_key: 'day_off', label: 'Rest', icon_name: 'Sun' },
      { id: 'other', artist_id: 'a2', type_key: 'show_day', label: 'Theirs' },
    ]);
    await saveDayTypeOverrides('a1', [
      dialogRow('show_day'),
      dialogRow('day_off', { label: 'Chill' }),
      dialogRow('travel_day', { color_from: '#1E40AF', color_to: '#3B82F6' }),
      dialogRow('promo_day'),
    ], store);
    expect(store.calls[0]).toBe('delete r1');
    expect(store.calls[1]).toMatch(/^update r2 /);
    expect(JSON.parse(store.calls[1].slice('update r2 '.length))).not.toHaveProperty('icon_name');
    expect(store.rows.find((row) => row.id === 'r2')).toMatchObject({ label: 'Chill', icon_name: 'Sun' });
    expect(store.calls[2]).toMatch(/^create travel_day /);
    expect(store.calls).toHaveLength(3);
    expect(store.rows.find((row) => row.id === 'other')?.label).toBe('Theirs');
  });

  it('saving without changes creates and deletes nothing', async () => {
    const store = memoryStore([]);
    await saveDayTypeOverrides('a1', ['show_day', 'travel_day', 'day_off', 'rehearsal_day', 'promo_day'].map((key) => dialogRow(key)), store);
    expect(store.calls).toEqual([]);
  });
});
