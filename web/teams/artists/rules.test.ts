// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Artist, ArtistVehicle, CrewMember, Tour } from './artistTypes';
import { artistUpdateErrorToast } from './artistEdits';
import { bankRecordToSave, invoicingChanges, invoicingFormOf } from './bankForm';
import { coordinate, rate } from './crewForm';
import { memberLabel, moduleLabel } from './moduleLabels';
import { ownedArtists, rosterCounts, searchArtists, tileLine } from './roster';
import { itemCount, offsetBadge, parseOffset } from './templateRules';
import { defaultAvoidsLine, vehicleRecord, vehicleSummary, EMPTY_VEHICLE_FORM } from './vehicleForm';

const row = <T,>(fields: Record<string, unknown>) => ({ id: 'x', created_at: '', updated_at: '', ...fields }) as T;

describe('roster', () => {
  const artists = [
    row<Artist>({ id: 'b', name: 'Beta', owner_email: ' Me@Example.com ' }),
    row<Artist>({ id: 'a', name: 'alpha', owner_email: 'me@example.com' }),
    row<Artist>({ id: 'c', name: 'Gamma', owner_email: 'you@example.com' }),
    row<Artist>({ id: 'd', name: 'Binned', owner_email: 'me@example.com', is_deleted: true }),
  ];
  it('owned artists match the address without case or blanks, deleted ones left out, sorted by name', () => {
    expect(ownedArtists(artists, 'ME@example.com').map((artist) => artist.id)).toEqual(['a', 'b']);
    expect(ownedArtists(artists, '')).toEqual([]);
  });
  it('search finds names containing the text without case', () => {
    expect(searchArtists(artists, 'AM').map((artist) => artist.id)).toEqual(['c']);
  });
  it('counters count crew and active tours of the listed artists only', () => {
    const crew = [row<CrewMember>({ artist_name: 'Beta' }), row<CrewMember>({ artist_name: 'Gamma' })];
    const tours = ['planning', 'completed', 'deleted', 'archived', 'confirmed'].map((status) => row<Tour>({ artist_name: 'Beta', status }));
    tours.push(row<Tour>({ artist_name: 'Beta', status: 'planning', deleted_at: '2027-01-01T00:00:00.000Z' }));
    expect(rosterCounts(artists.slice(0, 2), crew, tours)).toEqual({ artists: 2, crew: 1, activeTours: 2 });
  });
  it.each([
    [0, 0, '0 crew'],
    [2, 1, '2 crew · 1 tour'],
    [1, 3, '1 crew · 3 tours'],
  ])('%i crew and %i tours read "%s"', (crew, tours, line) => {
    expect(tileLine(crew, tours)).toBe(line);
  });
});

describe('typed numbers', () => {
  it.each([
    ['', 0, null],
    ['  ', 0, null],
    ['12.5', 12.5, 12.5],
    ['-0.1276', -0.1276, -0.1276],
    ['abc', 0, null],
  ])('%j is the rate %s and the coordinate %s', (typed, asRate, asCoordinate) => {
    expect(rate(typed)).toBe(asRate);
    expect(coordinate(typed)).toBe(asCoordinate);
  });
  it.each([
    ['-1', -1, '-1'],
    ['', 0, '0'],
    ['x', 0, '0'],
    ['3', 3, '+3'],
  ])('offset %j is %i, shown "%s"', (typed, offset, badge) => {
    expect(parseOffset(typed)).toBe(offset);
    expect(offsetBadge(parseOffset(typed))).toBe(badge);
  });
  it('item counts', () => {
    expect([itemCount(1), itemCount(0), itemCount(2)]).toEqual(['1 item', '0 items', '2 items']);
  });
});

describe('labels', () => {
  it.each([
    ['budgeting', 'Budgeting'],
    ['on_the_road', 'On The Road'],
    ['tourvane', 'Tourvane'],
  ])('module %s reads %s', (key, label) => {
    expect(moduleLabel(key)).toBe(label);
  });
  it.each([
    [{ profile_name: 'Pat', profile_email: 'p@x' }, 'Pat'],
    [{ profile_email: 'p@x', invited_email: 'i@x' }, 'p@x'],
    [{ invited_email: 'i@x' }, 'i@x'],
    [{}, 'Unknown'],
  ])('member %j reads %s', (member, label) => {
    expect(memberLabel(member)).toBe(label);
  });
  it.each([
    ['duplicate key value violates unique constraint: name_taken', 'Artist name already exists'],
    ['not_authorised', 'Not authorised'],
    ['name_required', 'Name required'],
    ['', 'Error'],
  ])('update error %j is titled %s', (message, title) => {
    expect(artistUpdateErrorToast(new Error(message)).title).toBe(title);
  });
  it('an unknown error without a message says the update failed', () => {
    expect(artistUpdateErrorToast(new Error(''))).toEqual({ title: 'Error', description: 'Failed to update artist.' });
  });
});

describe('vehicles', () => {
  it.each([
    [{ vehicle_type: 'van' }, 'Van', ''],
    [{ vehicle_type: 'artic', height_m: 4, width_m: 2.55, length_m: 16.5, weight_t: 44, axles: 5, has_trailer: true }, 'Artic · 4m × 2.55m × 16.5m · 44t · 5 ax · + trailer', ''],
    [{ vehicle_type: 'coach', height_m: 3.8, length_m: 12, default_avoid_tolls: true, default_avoid_ferries: true }, 'Coach', 'Default avoids: tolls, ferries'],
    [{ vehicle_type: 'spaceship', default_avoid_motorways: true }, 'Van', 'Default avoids: motorways'],
  ])('%j: "%s" / "%s"', (fields, summary, avoids) => {
    const vehicle = row<ArtistVehicle>(fields);
    expect(vehicleSummary(vehicle)).toBe(summary);
    expect(defaultAvoidsLine(vehicle)).toBe(avoids);
  });
  it('a saved vehicle: trimmed name, registration upper-cased or null, numbers or null', () => {
    expect(vehicleRecord({ ...EMPTY_VEHICLE_FORM, name: ' Splitter ', vehicle_reg: ' ab12 cde ', height_m: '2.9', axles: '' }, 'a1')).toMatchObject({
      artist_id: 'a1',
      name: 'Splitter',
      vehicle_reg: 'AB12 CDE',
      vehicle_type: 'van',
      height_m: 2.9,
      axles: null,
      has_trailer: false,
    });
    expect(vehicleRecord({ ...EMPTY_VEHICLE_FORM, name: 'Car', vehicle_reg: '  ' }, 'a1').vehicle_reg).toBeNull();
  });
});

describe('bank and invoicing', () => {
  it('invoicing: empty texts as null, payment terms a whole number of at least 0, known currencies only', () => {
    const form = { ...invoicingFormOf(row<Artist>({ billing_name: 'Band Ltd' })), vat_number: ' ', payment_terms_days: '30.7', billing_currency: 'EUR' };
    expect(invoicingChanges(form)).toEqual({
      billing_name: 'Band Ltd',
      company_number: null,
      vat_number: null,
      billing_address: null,
      invoice_email: null,
      payment_terms_days: 30,
      billing_currency: 'EUR',
    });
    expect(invoicingChanges({ ...form, payment_terms_days: '-5', billing_currency: 'JPY' })).toMatchObject({ payment_terms_days: 0, billing_currency: null });
    expect(invoicingChanges({ ...form, payment_terms_days: '' }).payment_terms_days).toBeNull();
  });
  it('a bank save keeps the stored fields that were not typed', () => {
    const stored = { id: 'b1', artist_id: 'a1', bank_account_name: 'Band', bank_sort_code: '11-22-33', bank_account_number: '1', bank_iban: 'GB1', bank_swift_bic: 'X' };
    expect(bankRecordToSave(stored, { bank_iban: 'GB2' }, 'a1')).toEqual({ ...stored, bank_iban: 'GB2' });
    expect(bankRecordToSave(null, { bank_sort_code: '00-00-00' }, 'a1')).toMatchObject({ artist_id: 'a1', bank_sort_code: '00-00-00', bank_iban: '' });
  });
});
