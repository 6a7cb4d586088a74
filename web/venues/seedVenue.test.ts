// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { seedCanonicalVenue, seedCanonicalVenueFromLookup, type LookupSeedDeps, type SeedDeps } from './seedVenue';
import type { CanonicalVenue } from './venueRecord';

// A directory that refuses a second record of the same name and city, as the backend's unique rule does.
function fakeDirectory() {
  const rows: Partial<CanonicalVenue>[] = [];
  const create = async (record: Partial<CanonicalVenue>) => {
    if (rows.some((r) => r.name?.toLowerCase() === record.name?.toLowerCase() && r.city?.toLowerCase() === record.city?.toLowerCase())) {
      throw Object.assign(new Error('duplicate key value violates unique constraint'), { code: '23505' });
    }
    rows.push(record);
  };
  return { rows, create };
}

afterEach(() => vi.restoreAllMocks());

describe('seeding from a day sheet', () => {
  const deps = (create: SeedDeps['create'], match: CanonicalVenue | null = null): SeedDeps => ({
    userId: () => 'user-1', findMatch: async () => match, create, refreshMatches: vi.fn(async () => {}),
  });

  it('creates one record from the show day, and a second seed is a logged no-op', async () => {
    const directory = fakeDirectory();
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    const showDate = { name: 'Roundhouse, Camden', city: ' London ', country: 'GB', day_type: 'show_day' };
    await seedCanonicalVenue(showDate, { capacity: '1,700', phone: ' ', venue_type: 'Arts venue' }, deps(directory.create));
    await seedCanonicalVenue(showDate, { capacity: '1,700' }, deps(directory.create));
    expect(directory.rows).toHaveLength(1);
    expect(directory.rows[0]).toMatchObject({ name: 'Roundhouse', city: 'London', country: 'GB', capacity: 1700, created_by: 'user-1', phone: null, venue_type: 'Arts venue' });
    expect(info).toHaveBeenCalledWith('[canonical-write] seeded canonical row for', 'Roundhouse', '/', 'London');
    expect(info.mock.calls.some((call) => call[0] === '[canonical-write] no-op (probably conflict):')).toBe(true);
  });

  it.each([
    ['without a name', { name: '', city: 'London' }, null],
    ['without a city', { name: 'Roundhouse', city: ' ' }, null],
    ['on a travel day', { name: 'Roundhouse', city: 'London', day_type: 'travel_day' }, null],
    ['when the match found a record', { name: 'Roundhouse', city: 'London' }, { id: 'existing' } as CanonicalVenue],
  ])('does nothing %s', async (_, showDate, match) => {
    const create = vi.fn(async () => {});
    await seedCanonicalVenue(showDate, {}, deps(create, match));
    expect(create).not.toHaveBeenCalled();
  });
});

describe('seeding from a venue lookup', () => {
  const lookupDeps = (answer: { data: unknown; error: { message: string } | null }, insertError: { code?: string; message: string } | null = null) => {
    const inserted: Record<string, unknown>[] = [];
    const deps: LookupSeedDeps = {
      lookupVenue: async () => answer,
      insert: async (record) => { inserted.push(record); return { error: insertError }; },
      newId: () => 'new-id',
      refreshMatches: vi.fn(async () => {}),
    };
    return { deps, inserted };
  };
  const place = { google_place_id: 'pid', address: '1 Chalk Farm Rd', phone: null, website: 'https://roundhouse.example', latitude: 51.54, longitude: -0.15 };

  it('inserts the looked-up place; a duplicate counts as success', async () => {
    for (const insertError of [null, { code: '23505', message: 'duplicate' }]) {
      const { deps, inserted } = lookupDeps({ data: place, error: null }, insertError);
      await seedCanonicalVenueFromLookup({ name: 'Roundhouse, Camden', city: ' London', country: 'GB' }, deps);
      expect(inserted[0]).toEqual({ id: 'new-id', name: 'Roundhouse', city: 'London', country: 'GB', latitude: 51.54, longitude: -0.15,
        google_place_id: 'pid', address: '1 Chalk Farm Rd', phone: null, website: 'https://roundhouse.example', google_maps_url: null });
      expect(deps.refreshMatches).toHaveBeenCalled();
    }
  });

  it.each([
    ['missing_name_or_city', { name: 'Roundhouse', city: '' }, { data: place, error: null }, null],
    ['Lookup down', { name: 'Roundhouse', city: 'London' }, { data: null, error: { message: 'Lookup down' } }, null],
    ['No place found', { name: 'Roundhouse', city: 'London' }, { data: { error: { message: 'No place found' } }, error: null }, null],
    ['permission denied', { name: 'Roundhouse', city: 'London' }, { data: place, error: null }, { code: '42501', message: 'permission denied' }],
  ])('fails with %s', async (message, showDate, answer, insertError) => {
    const { deps } = lookupDeps(answer, insertError);
    await expect(seedCanonicalVenueFromLookup(showDate, deps)).rejects.toThrow(message);
  });
});
