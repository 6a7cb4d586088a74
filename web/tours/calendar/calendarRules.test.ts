// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { allDayFormDays, allDayTimes, dayKey, monthGridDays, monthNavigation, personalEventDays, personalEventFields, personalEventForm } from './calendarDays';
import { artistColours, calendarEntries, filterEntries, isClash, type CalendarEntry } from './calendarEntries';
import { exportFileName, exportRows, feedLinks } from './calendarExport';

// The suite runs under the zone in TZ (see the zones test below for two fixed zones).
describe('all-day events', () => {
  it('3 to 5 March is stored from local midnight of 3 March to local midnight of 6 March and shows on 3, 4 and 5', () => {
    const times = allDayTimes('2025-03-03', '2025-03-05')!;
    expect(new Date(times.starts_at)).toEqual(new Date(2025, 2, 3));
    expect(new Date(times.ends_at)).toEqual(new Date(2025, 2, 6));
    expect(personalEventDays({ all_day: true, ...times })).toEqual(['2025-03-03', '2025-03-04', '2025-03-05']);
    expect(allDayFormDays(times)).toEqual({ first: '2025-03-03', last: '2025-03-05' });
  });

  it('a summer-time change inside the event does not lose or add a day', () => {
    // Europe and North America move their clocks in late March and early November.
    const spring = allDayTimes('2025-03-29', '2025-03-31')!;
    expect(personalEventDays({ all_day: true, ...spring })).toEqual(['2025-03-29', '2025-03-30', '2025-03-31']);
    const autumn = allDayTimes('2025-11-01', '2025-11-03')!;
    expect(personalEventDays({ all_day: true, ...autumn })).toEqual(['2025-11-01', '2025-11-02', '2025-11-03']);
  });

  it.each([
    ['a timed event 22:00 to 02:00 shows on its first day only', { all_day: false, starts_at: new Date(2025, 5, 1, 22).toISOString(), ends_at: new Date(2025, 5, 2, 2).toISOString() }, ['2025-06-01']],
    ['an all-day event without end covers one day', { all_day: true, starts_at: new Date(2025, 5, 1).toISOString(), ends_at: null }, ['2025-06-01']],
    ['an invalid start is not shown', { all_day: true, starts_at: 'soon' }, []],
    ['a missing start is not shown', { all_day: true, starts_at: null }, []],
  ])('%s', (_name, event, days) => {
    expect(personalEventDays(event)).toEqual(days);
  });

  it('spreads over at most 366 days', () => {
    const days = personalEventDays({ all_day: true, ...allDayTimes('2025-01-01', '2027-01-01')! });
    expect(days).toHaveLength(366);
  });
});

describe('the personal event form', () => {
  it("a new event starts on the device's local date, also in the evening west of Greenwich", () => {
    const evening = new Date(2025, 2, 9, 20, 0);
    expect(personalEventForm(null, null, evening)).toMatchObject({ allDay: true, startDay: '2025-03-09', endDay: '2025-03-09', startsAt: '2025-03-09T09:00', color: '#F97316' });
    expect(personalEventForm(null, '2025-04-01', evening).startDay).toBe('2025-04-01');
  });

  it.each([
    [{ title: ' ' }, { error: 'Title is required' }],
    [{ title: 'Trip', startDay: '' }, { error: 'Start date is required' }],
    [{ title: 'Call', allDay: false, startsAt: '' }, { error: 'Start time is required' }],
  ])('refuses %j', (change, answer) => {
    expect(personalEventFields({ ...personalEventForm(null, '2025-03-03'), ...change })).toEqual(answer);
  });

  it('saves an all-day range as local midnights and a timed event as instants, trimming the texts', () => {
    const saved = personalEventFields({ ...personalEventForm(null, '2025-03-03'), title: ' Holiday ', endDay: '2025-03-05', location: '  ', notes: ' x ' });
    expect(saved).toEqual({ fields: { title: 'Holiday', all_day: true, color: '#F97316', location: null, notes: 'x', ...allDayTimes('2025-03-03', '2025-03-05') } });
    const timed = personalEventFields({ ...personalEventForm(null, '2025-06-01'), title: 'Gig', allDay: false, startsAt: '2025-06-01T22:00', endsAt: '' });
    expect(timed).toMatchObject({ fields: { starts_at: new Date(2025, 5, 1, 22).toISOString(), ends_at: null } });
    // Editing shows what was saved.
    const form = personalEventForm({ title: 'Gig', all_day: false, starts_at: new Date(2025, 5, 1, 22).toISOString(), ends_at: null }, null);
    expect(form).toMatchObject({ allDay: false, startsAt: '2025-06-01T22:00', endsAt: '' });
  });
});

describe('month grid and navigation', () => {
  it('starts on the Monday on or before the first and has 42 days', () => {
    const days = monthGridDays(new Date(2025, 2, 15));
    expect(days).toHaveLength(42);
    expect(dayKey(days[0])).toBe('2025-02-24');
    expect(dayKey(days[41])).toBe('2025-04-06');
  });

  it.each([
    [new Date(2025, 0, 1), false, true],
    [new Date(2025, 1, 1), true, true],
    [new Date(2026, 0, 1), true, false],
    [new Date(2025, 11, 1), true, true],
  ])('in March 2025, showing %s: back %s, forward %s', (shown, back, forward) => {
    expect(monthNavigation(shown, new Date(2025, 2, 10))).toEqual({ canGoBack: back, canGoForward: forward });
  });
});

const artists = [{ id: 'a2', name: 'Zed' }, { id: 'a1', name: 'Ann ' }];
const tours = [
  { id: 't1', name: 'Spring', artist_id: 'a1' },
  { id: 't2', name: 'Summer', artist_name: '  zed ' },
  { id: 't3', name: 'Old', artist_id: 'a1', status: 'archived' },
  { id: 't4', name: 'Binned', artist_id: 'a1', deleted_at: '2025-01-01' },
  { id: 't5', name: 'Stranger', artist_id: 'a9' },
];
const dates = [
  { id: 'd1', tour_id: 't1', date: '2025-03-05', name: 'O2', city: 'Leeds', country: 'GB' },
  { id: 'd2', tour_id: 't2', date: '2025-03-05', venue_name: 'Hall', venue_city: 'Paris', day_type: 'travel_day' },
  { id: 'd3', tour_id: 't3', date: '2025-03-06' },
  { id: 'd4', tour_id: 't4', date: '2025-03-07' },
  { id: 'd5', tour_id: 't5', date: '2025-03-08' },
  { id: 'd6', tour_id: 't1', date: '2025-03-01', day_type: null },
];

describe('entries', () => {
  const entries = calendarEntries(tours, dates, artists);

  it('takes dates of the artists’ live tours, by id or by name in any case, sorted by date', () => {
    expect(entries.map((entry) => entry.id)).toEqual(['d6', 'd1', 'd2']);
    expect(entries[2]).toMatchObject({ dayTitle: 'Hall', city: 'Paris', artistName: 'Zed', dayType: 'travel_day', tourName: 'Summer' });
    expect(entries[0].dayType).toBe('show_day');
  });

  it.each([
    [{ hiddenArtistIds: ['a1'], dayTypes: [], search: '' }, ['d2']],
    [{ hiddenArtistIds: [], dayTypes: ['show_day'], search: '' }, ['d6', 'd1']],
    [{ hiddenArtistIds: [], dayTypes: [], search: ' LEEDS ' }, ['d1']],
    [{ hiddenArtistIds: [], dayTypes: [], search: 'summer' }, ['d2']],
  ])('filter %j', (filter, ids) => {
    expect(filterEntries(entries, filter).map((entry) => entry.id)).toEqual(ids);
  });

  it('two artists on a day clash; a show and a personal event do not', () => {
    expect(isClash(entries.filter((entry) => entry.date === '2025-03-05'))).toBe(true);
    expect(isClash([{ artistId: 'a1' }, { artistId: null }])).toBe(false);
    expect(isClash([{ artistId: 'a1' }, { artistId: 'a1' }])).toBe(false);
  });

  it('colours artists by id order unless a valid colour was chosen', () => {
    expect(artistColours(artists, {})).toEqual({ a1: 'purple', a2: 'blue' });
    expect(artistColours(artists, { a2: 'teal', a1: 'mauve' })).toEqual({ a1: 'purple', a2: 'teal' });
  });
});

describe('export and feed link', () => {
  const entries: CalendarEntry[] = calendarEntries(tours, [...dates, { id: 'd7', tour_id: 't1', date: '2025-04-01' }], artists);
  it('1 to 31 March with "Shows" exports show days only', () => {
    const rows = exportRows(entries, { from: '2025-03-01', to: '2025-03-31', artistIds: ['a1', 'a2'], dayTypes: ['show_day'] });
    expect(rows.map((row) => row.id)).toEqual(['d6', 'd1']);
    expect(exportFileName('2025-03-01', '2025-03-31')).toBe('Calendar_2025-03-01_to_2025-03-31.xlsx');
    expect(exportRows(entries, { from: '2025-03-01', to: '2025-03-31', artistIds: ['a2'], dayTypes: [] }).map((row) => row.id)).toEqual(['d2']);
  });

  it.each([
    ['https://tourvane.app', 'https://tourvane.app/calendar/tok.ics', 'webcal://tourvane.app/calendar/tok.ics'],
    ['http://127.0.0.1:55521/', 'http://127.0.0.1:55521/calendar/tok.ics', 'webcal://127.0.0.1:55521/calendar/tok.ics'],
  ])('%s', (site, link, appLink) => {
    expect(feedLinks(site, 'tok')).toEqual({ link, appLink });
  });
});
