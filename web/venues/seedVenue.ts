// Creating a directory record for a show date that has none: from a day sheet's venue details or a lookup's
// answer (through the entity interface), or for the Nearby panel (a direct insert after a lookup).
import { directoryName, isShowDay, type CanonicalVenue, type ShowDateKey } from './venueRecord';
import { wholeNumber } from './venueValues';

const SEEDED_FIELDS = [
  'google_place_id', 'address', 'phone', 'website', 'google_maps_url', 'venue_type', 'age_restriction', 'parking_info', 'wifi_info',
  'loading_dock_info', 'stage_dimensions', 'power_info', 'production_office_phone', 'box_office_phone',
] as const;
const LOOKUP_FIELDS = ['google_place_id', 'address', 'phone', 'website', 'google_maps_url'] as const;

const textOrNull = (value: unknown): string | null => {
  if (value === null || value === undefined) return null;
  const text = String(value).trim();
  return text === '' ? null : text;
};
const numberOrNull = (value: unknown): number | null => {
  const number = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(number) ? number : null;
};

export interface SeedDeps {
  userId: () => string | null;
  findMatch: (showDate: ShowDateKey) => Promise<CanonicalVenue | null>;
  create: (record: Partial<CanonicalVenue>) => Promise<unknown>;
  refreshMatches: () => Promise<void>;
}

/** The record a show date seeds, from venue-detail or looked-up values. */
export function seedRecordOf(showDate: ShowDateKey, values: Record<string, unknown>, userId: string | null): Partial<CanonicalVenue> {
  const record: Record<string, unknown> = {
    name: directoryName(showDate.name),
    city: (showDate.city ?? '').trim(),
    country: textOrNull(showDate.country),
    capacity: wholeNumber(values.capacity),
    latitude: numberOrNull(values.latitude),
    longitude: numberOrNull(values.longitude),
    created_by: userId,
  };
  for (const field of SEEDED_FIELDS) record[field] = textOrNull(values[field]);
  return record as Partial<CanonicalVenue>;
}

/** Seeds a record for a show day without one; failures (normally an existing record) are logged and ignored. */
export async function seedCanonicalVenue(showDate: ShowDateKey, values: Record<string, unknown>, deps: SeedDeps): Promise<void> {
  const name = directoryName(showDate.name);
  const city = (showDate.city ?? '').trim();
  if (!name || !city || !isShowDay(showDate)) return;
  try {
    if (await deps.findMatch(showDate)) return;
    await deps.create(seedRecordOf(showDate, values, deps.userId()));
    console.info('[canonical-write] seeded canonical row for', name, '/', city);
    await deps.refreshMatches();
  } catch (error) {
    console.info('[canonical-write] no-op (probably conflict):', error);
  }
}

export interface LookupSeedDeps {
  lookupVenue: (body: Record<string, unknown>) => Promise<{ data: unknown; error: { message: string } | null }>;
  insert: (record: Record<string, unknown>) => Promise<{ error: { code?: string; message: string } | null }>;
  newId: () => string;
  refreshMatches: () => Promise<void>;
}

/** Seeds a record from a venue lookup (the Nearby panel); a duplicate counts as success. */
export async function seedCanonicalVenueFromLookup(showDate: ShowDateKey, deps: LookupSeedDeps): Promise<void> {
  if (!showDate.name || !showDate.city) throw new Error('missing_name_or_city');
  const { data, error } = await deps.lookupVenue({ venue_name: showDate.name, city: showDate.city, country: showDate.country ?? null });
  const answer = (data ?? {}) as Record<string, unknown> & { error?: { message?: string } | string };
  if (error) throw new Error(error.message);
  if (answer.error) throw new Error(typeof answer.error === 'string' ? answer.error : (answer.error.message ?? 'Lookup failed'));
  const record: Record<string, unknown> = {
    id: deps.newId(),
    name: directoryName(showDate.name),
    city: showDate.city.trim(),
    country: textOrNull(showDate.country),
    latitude: numberOrNull(answer.latitude),
    longitude: numberOrNull(answer.longitude),
  };
  for (const field of LOOKUP_FIELDS) record[field] = textOrNull(answer[field]);
  const inserted = await deps.insert(record);
  if (inserted.error && inserted.error.code !== '23505') throw new Error(inserted.error.message);
  await deps.refreshMatches();
}
