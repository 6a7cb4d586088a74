// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { artistGradient, artistNameHash } from '../list/artistGradient';
import { TILE_GRADIENTS } from '../../foundation/ui/tileGradient';
import { binCount, mergeTiles, toursByTab, toursOfArtist } from './artistTourTabs';
import { compareTourDates, isPreviousTour, referenceDate } from './tourDates';
import { daysUntilPermanentDeletion, isExpiredInBin, moveTourToBin, purgeExpiredTours, restoreTourFromBin } from './tourOperations';
import { isInBin, statusLabel, tourStatus, type TourLike } from './tourStatus';
import { groupToursByArtist, toursForToursPage, type ToursPageViewer } from './toursPageList';

const tour = (fields: Partial<TourLike> & { id?: string } = {}): TourLike => ({ id: fields.id ?? 't', ...fields });

describe('statuses and the bin test', () => {
  it.each([
    [{ status: 'deleted' }, true],
    [{ status: 'planning', deleted_at: '2026-01-01T00:00:00.000Z' }, true],
    [{ status: 'archived' }, false],
    [{}, false],
  ])('%j in the bin: %s', (fields, expected) => expect(isInBin(tour(fields))).toBe(expected));

  it.each([
    [undefined, 'planning', 'Planning'],
    ['', 'planning', 'Planning'],
    ['offer', 'offer', 'Offer'],
    ['archived', 'archived', 'Archived'],
  ])('status %j reads as %s (%s)', (status, read, label) => {
    expect(tourStatus({ status })).toBe(read);
    expect(statusLabel(status)).toBe(label);
  });
});

describe('tour order and previous tours', () => {
  it.each([
    ['both dated, by start', { start_date: '2025-03-01' }, { start_date: '2025-04-01' }, -1],
    ['same start, by end', { start_date: '2025-03-01', end_date: '2025-03-09' }, { start_date: '2025-03-01', end_date: '2025-03-05' }, 1],
    ['undated sorts after dated', {}, { start_date: '2099-12-30', end_date: '2099-12-30' }, 1],
    ['missing end counts as 2099-12-31', { start_date: '2025-01-01' }, { start_date: '2025-01-01', end_date: '2099-12-31' }, 0],
  ])('%s', (_name, a, b, sign) => expect(Math.sign(compareTourDates(a, b))).toBe(sign));

  it.each([
    ['no dates is never previous', {}, '2100-01-01T00:00:00.000Z', false],
    ['ends 1 January: current just before 8 January', { end_date: '2025-01-01' }, '2025-01-07T23:59:59.999Z', false],
    ['ends 1 January: current at 8 January midnight UTC', { end_date: '2025-01-01' }, '2025-01-08T00:00:00.000Z', false],
    ['ends 1 January: previous just after', { end_date: '2025-01-01' }, '2025-01-08T00:00:00.001Z', true],
    ['start date stands in for a missing end', { start_date: '2025-01-01' }, '2025-02-01T00:00:00.000Z', true],
    ['end date wins over start date', { start_date: '2025-01-01', end_date: '2025-12-31' }, '2025-02-01T00:00:00.000Z', false],
  ])('%s', (_name, fields, now, expected) => expect(isPreviousTour(fields, new Date(now))).toBe(expected));

  it('the reference date is the end, else the start', () => {
    expect(referenceDate({ start_date: '2025-01-01', end_date: '2025-01-05' })).toBe('2025-01-05');
    expect(referenceDate({ start_date: '2025-01-01', end_date: '' })).toBe('2025-01-01');
    expect(referenceDate({})).toBeNull();
  });
});

describe('bin operations and the purge', () => {
  const now = new Date('2026-06-15T12:00:00.000Z');
  const ago = (ms: number) => new Date(now.getTime() - ms).toISOString();
  const DAY = 86_400_000;

  it.each([
    ['just deleted', ago(0), 14, false],
    ['13 days 23 hours ago', ago(14 * DAY - 3_600_000), 1, false],
    ['exactly 14 days ago', ago(14 * DAY), 0, true],
    ['20 days ago', ago(20 * DAY), -6, true],
    ['without a moment counts from now', null, 14, false],
  ])('%s: %i days left, expired %s', (_name, deletedAt, days, expired) => {
    expect(daysUntilPermanentDeletion({ deleted_at: deletedAt }, now)).toBe(days);
    expect(isExpiredInBin({ deleted_at: deletedAt }, now)).toBe(expired);
  });

  it('moving to the bin and restoring write the status and the moment', async () => {
    const writes: Array<[string, unknown]> = [];
    const Tour = { update: async (id: string, changes: unknown) => void writes.push([id, changes]), delete: async () => undefined };
    await moveTourToBin({ Tour }, 't1', now);
    await restoreTourFromBin({ Tour }, 't1');
    expect(writes).toEqual([
      ['t1', { status: 'deleted', deleted_at: '2026-06-15T12:00:00.000Z' }],
      ['t1', { status: 'planning', deleted_at: null }],
    ]);
  });

  it('the purge deletes only tours kept 14 whole days and goes on past a failed delete', async () => {
    const deleted: string[] = [];
    const Tour = {
      update: async () => undefined,
      delete: async (id: string) => {
        if (id === 'broken') throw new Error('refused');
        deleted.push(id);
      },
    };
    const removed = await purgeExpiredTours(
      { Tour },
      [tour({ id: 'old', deleted_at: ago(15 * DAY) }), tour({ id: 'broken', deleted_at: ago(30 * DAY) }), tour({ id: 'young', deleted_at: ago(2 * DAY) }), tour({ id: 'unmarked' })],
      now,
    );
    expect(removed).toEqual(['old']);
    expect(deleted).toEqual(['old']);
  });
});

describe('the budgeting tour list', () => {
  const viewer = (fields: Partial<ToursPageViewer> = {}): ToursPageViewer => ({
    email: 'me@example.test', id: 'me', privileged: false, admin: false, grantArtistNames: [], memberTourIds: new Set(), ...fields,
  });
  const tours = [
    tour({ id: 'granted', artist_name: ' Band ' }),
    tour({ id: 'member', artist_name: 'Other' }),
    tour({ id: 'assigned', artist_name: 'Other', assigned_users: [' ME@example.test '] }),
    tour({ id: 'unlinked', artist_name: 'Band' }),
    tour({ id: 'binned', artist_name: 'Band', status: 'deleted' }),
    tour({ id: 'archived', artist_name: 'Band', status: 'archived' }),
    tour({ id: 'offer-owned', artist_name: 'Mine', status: 'offer' }),
    tour({ id: 'offer-orphan', artist_name: 'Nobody', status: 'offer' }),
    tour({ id: 'stranger', artist_name: 'Other' }),
  ];
  const inputs = {
    tours,
    artists: [{ name: 'Mine', owner_email: 'Me@Example.test' }, { name: 'Band', owner_email: 'x@example.test' }],
    budgetingTourIds: new Set(['granted', 'member', 'assigned', 'binned', 'archived', 'offer-owned', 'offer-orphan', 'stranger']),
  };
  it.each([
    ['a grant holder', viewer({ grantArtistNames: ['band'], memberTourIds: new Set(['member']) }), ['granted', 'member', 'assigned']],
    // An owned offer passes the offer test; the grant for its artist keeps it.
    ['an artist owner without grants', viewer({ grantArtistNames: ['mine'] }), ['assigned', 'offer-owned']],
    // Owning or holding the module through a membership lists the artist's tours, linked or not.
    ['a holder of the artist\'s budgeting module', viewer({ grantArtistNames: ['band'], heldArtistNames: [' BAND'] }), ['granted', 'assigned', 'unlinked']],
    ['a profile admin', viewer({ admin: true }), ['granted', 'member', 'assigned', 'offer-owned', 'stranger']],
    ['a privileged user', viewer({ privileged: true }), ['granted', 'member', 'assigned', 'unlinked', 'offer-owned', 'offer-orphan', 'stranger']],
  ])('%s', (_name, who, ids) => expect(toursForToursPage(inputs, who).map((t) => t.id)).toEqual(ids));

  it('groups by artist name in code-unit order, each group in tour order', () => {
    const groups = groupToursByArtist([
      tour({ id: 'b2', artist_name: 'beta', start_date: '2025-02-01' }),
      tour({ id: 'u', artist_name: '' }),
      tour({ id: 'b1', artist_name: 'beta', start_date: '2025-01-01' }),
      tour({ id: 'a', artist_name: 'Zed' }),
    ]);
    expect(groups.map((g) => [g.artistName, g.tours.map((t) => t.id)])).toEqual([
      ['Unknown Artist', ['u']],
      ['Zed', ['a']],
      ['beta', ['b1', 'b2']],
    ]);
  });
});

describe("an artist's tour grid", () => {
  const now = new Date('2026-06-15T00:00:00.000Z');
  const tours = [
    tour({ id: 'cur', artist_name: 'Band', start_date: '2026-07-01', end_date: '2026-07-10' }),
    tour({ id: 'prev-old', artist_name: 'band ', start_date: '2024-01-01', end_date: '2024-01-05' }),
    tour({ id: 'prev-new', artist_name: 'Band', start_date: '2025-01-01', end_date: '2025-01-05' }),
    tour({ id: 'offer', artist_name: 'Band', status: 'offer' }),
    tour({ id: 'arch', artist_name: 'Band', status: 'archived' }),
    tour({ id: 'bin', artist_name: 'Band', status: 'deleted', deleted_at: '2026-06-01T00:00:00.000Z' }),
    tour({ id: 'half-bin', artist_name: 'Band', deleted_at: '2026-06-01T00:00:00.000Z' }),
    tour({ id: 'other', artist_name: 'Other' }),
  ];

  it('splits the artist’s tours into tabs, hiding the bin', () => {
    const tabs = toursByTab(toursOfArtist(tours, ' BAND'), now);
    expect({
      current: tabs.current.map((t) => t.id),
      previous: tabs.previous.map((t) => t.id),
      offers: tabs.offers.map((t) => t.id),
      archived: tabs.archived.map((t) => t.id),
    }).toEqual({ current: ['cur'], previous: ['prev-old', 'prev-new'], offers: ['offer'], archived: ['arch'] });
    expect(binCount(toursOfArtist(tours, 'Band'))).toBe(2);
  });

  it('merges tours named alike into one tile spanning their dates, previous tiles newest first', () => {
    const tiles = mergeTiles(
      [
        tour({ id: 'first', name: 'Spring', start_date: '2024-03-05', end_date: '2024-03-20' }),
        tour({ id: 'older', name: 'Winter', start_date: '2023-01-01', end_date: '2023-01-02' }),
        tour({ id: 'second', name: ' spring ', start_date: '2024-03-01', end_date: '2024-04-20' }),
      ],
      'previous',
    );
    expect(tiles.map((t) => [t.tour.id, t.start_date, t.end_date])).toEqual([
      ['first', '2024-03-01', '2024-04-20'],
      ['older', '2023-01-01', '2023-01-02'],
    ]);
  });
});

describe('the initial gradient', () => {
  it.each([
    ['', 0],
    ['A', 65],
    ['ab', 97 * 31 + 98],
    // Long names wrap to a signed 32-bit value (worked out with exact arithmetic modulo 2^32).
    ['The Rolling Stones Experience', -432_144_430],
  ])('hash of %j is %i', (name, hash) => expect(artistNameHash(name)).toBe(hash));

  it('picks |h| mod 6 of the tile gradients', () => {
    expect(artistGradient('ab')).toBe(TILE_GRADIENTS[(97 * 31 + 98) % 6]);
    expect(artistGradient(null)).toBe(TILE_GRADIENTS[0]);
  });
});
