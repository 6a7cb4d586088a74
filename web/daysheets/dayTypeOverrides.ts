// Per-artist day-type overrides: merging them over the built-in table and saving the colours dialog's rows
// (a row left without label, colours and icon does not exist: saving it deletes it).
import { DAY_TYPES, dayTypeGradient, type DayTypeConfig, type DayTypeKey } from './dayTypes';

export interface DayTypeOverrideFields {
  type_key?: string | null;
  label?: string | null;
  color_from?: string | null;
  color_to?: string | null;
  color_from_hero?: string | null;
  color_to_hero?: string | null;
  icon_name?: string | null;
}

export interface StoredOverride extends DayTypeOverrideFields {
  id: string;
  artist_id?: string | null;
}

export interface MergedDayType extends DayTypeConfig {
  /** The tile is drawn transparent with a border ("No colour"). */
  noColour: boolean;
}

export type MergedDayTypes = Record<DayTypeKey, MergedDayType>;

const NO_COLOUR_FROM = '#475569';
const NO_COLOUR_TO = '#64748b';

function stopsOf(gradient: string): [string, string] {
  const found = gradient.match(/#[0-9a-fA-F]{6}/g) ?? [];
  return [found[0] ?? '#9CA3AF', found[1] ?? '#D1D5DB'];
}

const filled = (value: string | null | undefined): string | null => (value && value.trim() ? value : null);

function isNoColour(from: string, to: string): boolean {
  return from.toLowerCase() === NO_COLOUR_FROM && to.toLowerCase() === NO_COLOUR_TO;
}

/** Each of the five types with its row (if any) laid over the default. */
export function mergeDayTypeOverrides(rows: readonly DayTypeOverrideFields[]): MergedDayTypes {
  const merged = {} as MergedDayTypes;
  for (const base of DAY_TYPES) {
    const row = rows.find((candidate) => candidate.type_key === base.key);
    const [defaultFrom, defaultTo] = stopsOf(base.gradient);
    if (!row) {
      merged[base.key] = { ...base, noColour: isNoColour(defaultFrom, defaultTo) };
      continue;
    }
    const [heroFrom, heroTo] = stopsOf(base.gradientHero);
    const from = filled(row.color_from) ?? defaultFrom;
    const to = filled(row.color_to) ?? defaultTo;
    merged[base.key] = {
      ...base,
      label: filled(row.label) ?? base.label,
      icon: filled(row.icon_name) ?? base.icon,
      gradient: dayTypeGradient(from, to),
      gradientHero: dayTypeGradient(filled(row.color_from_hero) ?? heroFrom, filled(row.color_to_hero) ?? heroTo),
      noColour: isNoColour(from, to),
    };
  }
  return merged;
}

export function isEmptyOverride(row: DayTypeOverrideFields): boolean {
  return [row.label, row.color_from, row.color_to, row.color_from_hero, row.color_to_hero, row.icon_name].every((value) => !filled(value));
}

export interface OverrideStore {
  filter(where: Record<string, unknown>): Promise<StoredOverride[]>;
  create(record: Partial<StoredOverride>): Promise<unknown>;
  update(id: string, changes: Partial<StoredOverride>): Promise<unknown>;
  delete(id: string): Promise<void>;
}

/**
 * Saves one edited row per type: existing and empty is deleted, existing and filled updated, new and filled
 * created. An update carries only the fields the row has: a field it leaves out (the icon, which the colours
 * dialog does not edit) keeps its stored value rather than being cleared.
 */
export async function saveDayTypeOverrides(artistId: string, rows: readonly DayTypeOverrideFields[], store: OverrideStore): Promise<void> {
  const existing = new Map((await store.filter({ artist_id: artistId })).map((row) => [row.type_key ?? '', row]));
  for (const row of rows) {
    const key = row.type_key ?? '';
    const stored = existing.get(key);
    const empty = isEmptyOverride(row);
    if (stored && empty) {
      await store.delete(stored.id);
    } else if (stored) {
      const changes: Partial<StoredOverride> = { artist_id: artistId };
      for (const [field, value] of Object.entries(row)) {
        if (value !== undefined && !(field === 'icon_name' && value === null)) (changes as Record<string, unknown>)[field] = value;
      }
      await store.update(stored.id, changes);
    } else if (!empty) {
      await store.create({ ...row, artist_id: artistId });
    }
  }
}

/** The 11 presets of the colours dialog: tile stops and header stops. */
export const DAY_TYPE_COLOUR_PRESETS = [
  { name: 'No colour', from: '#475569', to: '#64748B', heroFrom: '#FFFFFF', heroTo: '#F8FAFC' },
  { name: 'Orange', from: '#9A3412', to: '#EA580C', heroFrom: '#FED7AA', heroTo: '#FB923C' },
  { name: 'Red', from: '#9F1239', to: '#E11D48', heroFrom: '#FECDD3', heroTo: '#FB7185' },
  { name: 'Yellow', from: '#854D0E', to: '#CA8A04', heroFrom: '#FEF08A', heroTo: '#FACC15' },
  { name: 'Emerald', from: '#065F46', to: '#10B981', heroFrom: '#A7F3D0', heroTo: '#34D399' },
  { name: 'Cyan', from: '#155E75', to: '#06B6D4', heroFrom: '#A5F3FC', heroTo: '#22D3EE' },
  { name: 'Blue', from: '#1E40AF', to: '#3B82F6', heroFrom: '#BFDBFE', heroTo: '#60A5FA' },
  { name: 'Indigo', from: '#3730A3', to: '#6366F1', heroFrom: '#C7D2FE', heroTo: '#818CF8' },
  { name: 'Purple', from: '#5B21B6', to: '#8B5CF6', heroFrom: '#DDD6FE', heroTo: '#A78BFA' },
  { name: 'Pink', from: '#9D174D', to: '#DB2777', heroFrom: '#FBCFE8', heroTo: '#F472B6' },
  { name: 'Grey', from: '#374151', to: '#6B7280', heroFrom: '#E5E7EB', heroTo: '#9CA3AF' },
] as const;

/** The caption of a day: a show day's name (else "TBC"), any other type's merged label. */
export function dayCaption(day: { name?: string | null; day_type?: string | null }, merged: MergedDayTypes): string {
  const key = (DAY_TYPES.find((entry) => entry.key === day.day_type)?.key ?? 'show_day') as DayTypeKey;
  if (key === 'show_day') return day.name?.trim() || 'TBC';
  return merged[key].label;
}
