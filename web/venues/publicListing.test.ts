// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { adminRowLine, editorPatch, filterAdminVenues } from './adminListing';
import type { PublicVenueRow } from './directoryApi';
import { filterPublicVenues, publicCountLine, sizeLine } from './publicListing';
import type { CanonicalVenue } from './venueRecord';

const rows = [
  { id: 'b', name: 'Brixton Academy', city: 'London', country: 'GB', region: null, capacity: 4921, cap_band: '2,500+', venue_type: 'Academy' },
  { id: 'l', name: 'Leeds Beckett', city: 'Leeds', country: 'GB', region: 'Yorkshire', capacity: null, cap_band: '400–1,000', venue_type: 'Students union' },
] as PublicVenueRow[];

describe('the public list', () => {
  it.each<[string, string[], string]>([
    ['brix', ['b'], '1 venue matching "brix"'],
    ['  YORK ', ['l'], '1 venue matching "YORK"'],
    ['union', ['l'], '1 venue matching "union"'],
    ['gb', ['b', 'l'], '2 venues matching "gb"'],
    ['', ['b', 'l'], '2 venues'],
    ['zzz', [], '0 venues matching "zzz"'],
  ])('search %j', (query, ids, line) => {
    const hits = filterPublicVenues(rows, query);
    expect(hits.map((r) => r.id)).toEqual(ids);
    expect(publicCountLine(hits.length, query.trim())).toBe(line);
  });

  it.each([
    [{ capacity: 4921, cap_band: '2,500+' }, `${(4921).toLocaleString()} · 2,500+`],
    [{ capacity: null, cap_band: '400–1,000' }, '400–1,000'],
    [{ capacity: 300, cap_band: null }, '300'],
    [{ capacity: null, cap_band: null }, ''],
  ])('size line of %j', (venue, expected) => expect(sizeLine(venue)).toBe(expected));
});

describe('the administrators\' list', () => {
  const venues = [
    { id: '1', name: 'Roundhouse', city: 'London', postcode: 'NW1 8EH', capacity: 1700, spec_pdf_urls: [{ url: 'a' }, { url: 'b' }] },
    { id: '2', name: 'Brudenell', city: 'Leeds', region: 'Yorkshire', spec_pdf_urls: [{ url: 'a' }] },
  ] as CanonicalVenue[];

  it('searches name, city, country, region and postcode', () => {
    expect(filterAdminVenues(venues, 'nw1').map((v) => v.id)).toEqual(['1']);
    expect(filterAdminVenues(venues, 'york').map((v) => v.id)).toEqual(['2']);
  });

  it('summarises each row', () => {
    expect(adminRowLine(venues[0])).toBe(`London · cap ${(1700).toLocaleString()} · 2 PDFs`);
    expect(adminRowLine(venues[1])).toBe('Leeds · Yorkshire · 1 PDF');
  });

  it('sends only touched fields, and nothing untouched', () => {
    expect(editorPatch({})).toBeNull();
    expect(editorPatch({ curfew: '23:00', region: '' })).toEqual({ curfew: '23:00', region: '' });
  });
});
