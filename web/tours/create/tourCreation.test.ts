// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { VenueEntry } from '../../scenarios/venueIncome';
import {
  adjustmentFor,
  artistPageDays,
  calendarDays,
  crewDayCounts,
  crewLinesFor,
  isRoutingDocument,
  notesPrompt,
  placeholderShowDays,
  shiftYear,
  uploadedDocumentNote,
  venueEntriesFromAnswer,
  yearCheckWording,
  yearOptions,
} from './tourCreation';

const venue = (date: string, name: string, extra: Partial<VenueEntry> = {}): VenueEntry => ({
  id: name,
  venue_name: name,
  city: name + ' City',
  country: '',
  date,
  gross_fee: 1000,
  ...extra,
});

let counter = 0;
const makeId = () => `day-${++counter}`;

describe('calendar days', () => {
  it.each([
    ['2026-06-01', '2026-06-06', 6],
    ['2026-06-01', '', 1],
    ['2026-02-27', '2026-03-02', 4],
    ['2028-02-27', '2028-03-01', 4],
    ['2026-12-31', '2027-01-01', 2],
    ['2026-06-06', '2026-06-01', 0],
    ['', '2026-06-01', 0],
    ['2026-02-30', '', 0],
  ])('%s to %s: %i days', (start, end, count) => {
    expect(calendarDays(start, end)).toHaveLength(count);
  });
});

describe('day records', () => {
  it('makes a "TBC" show day for every day of a tour without venues, each with its own id', () => {
    const days = placeholderShowDays('t1', { start_date: '2026-06-01', end_date: '2026-06-06', home_country: 'GB' }, makeId);
    expect(days.map((day) => [day.date, day.name, day.city, day.country, day.day_type])).toEqual(
      ['01', '02', '03', '04', '05', '06'].map((d) => [`2026-06-${d}`, 'TBC', 'TBC', 'GB', 'show_day']),
    );
    expect(new Set(days.map((day) => day.id)).size).toBe(6);
  });

  it('fills the artist page\'s tour with shows and travel days, the later venue winning a shared day', () => {
    const venues = [venue('2026-06-06', 'C', { country: 'FR' }), venue('2026-06-01', 'A'), venue('2026-06-03', 'B'), venue('2026-06-03', 'B2')];
    const days = artistPageDays({ id: 't1', start_date: '2026-06-01', end_date: '2026-06-06', home_country: 'GB' }, venues, makeId);
    expect(days.map((day) => [day.date.slice(8), day.name, day.country, day.day_type])).toEqual([
      ['01', 'A', 'GB', 'show_day'],
      ['02', 'TBC', 'GB', 'travel_day'],
      ['03', 'B2', 'GB', 'show_day'],
      ['04', 'TBC', 'GB', 'travel_day'],
      ['05', 'TBC', 'GB', 'travel_day'],
      ['06', 'C', 'FR', 'show_day'],
    ]);
  });

  it('takes the shows\' range when the tour has no dates', () => {
    const days = artistPageDays({ id: 't1', start_date: '', end_date: null }, [venue('2026-06-02', 'A'), venue('2026-06-04', 'B')], makeId);
    expect(days.map((day) => day.date)).toEqual(['2026-06-02', '2026-06-03', '2026-06-04']);
  });
});

describe('crew lines', () => {
  it.each([
    [[], 0, 0],
    [['2026-06-01'], 1, 0],
    [['2026-06-01', '2026-06-03', '2026-06-06'], 3, 3],
    [['2026-06-01', '2026-06-02'], 2, 0],
    [['2026-06-01', '2026-06-01', '2026-06-01'], 3, 0],
  ])('shows %j: %i show and %i travel days', (dates, showDays, travelDays) => {
    expect(crewDayCounts(dates.map((date, i) => venue(date, String(i))))).toEqual({ showDays, travelDays });
  });

  it('costs the salary, per diems and an empty airfare line', () => {
    const crew = { id: 'c1', crew_name: 'Sam Rivers', role: 'FOH', show_day_rate: 500, travel_day_rate: 200, per_diem_rate: 50 };
    const lines = crewLinesFor(crew, { tourId: 't1', scenarioId: 's1', showDays: 3, travelDays: 3 });
    expect(lines.salary).toEqual({
      tour_id: 't1', scenario_id: 's1', crew_name: 'Sam Rivers', role: 'FOH', show_day_rate: 500, travel_day_rate: 200,
      number_of_show_days: 3, number_of_travel_days: 3, total_cost: 2100,
    });
    expect(lines.perDiem).toEqual({ tour_id: 't1', scenario_id: 's1', category: 'per_diems', description: 'Per Diems - Sam Rivers', quantity: 6, unit_cost: 50, total_cost: 300 });
    expect(lines.airfare).toEqual({ tour_id: 't1', scenario_id: 's1', category: 'airfares_ground_transport', description: 'Airfare - Sam Rivers', quantity: 1, unit_cost: 0, total_cost: 0 });
  });

  it.each([
    ['no per-diem rate', { per_diem_rate: 0 }, 3, 3],
    ['no days', { per_diem_rate: 50 }, 0, 0],
  ])('makes no per-diem line with %s', (_label, rates, showDays, travelDays) => {
    expect(crewLinesFor({ id: 'c', crew_name: 'X', ...rates }, { tourId: 't', scenarioId: null, showDays, travelDays }).perDiem).toBeNull();
  });

  it.each([
    ['Sam', 'sam rivers', 'Sam Rivers'],
    ['Sam Rivers (FOH)', 'Sam Rivers', 'Sam Rivers (FOH)'],
    ['Alex', 'Sam', undefined],
  ])('adjustment named %j matches crew %j', (adjusted, crewName, expected) => {
    const adjustments = [{ crew_name: 'Sam Rivers', show_days: 2, travel_days: null, reason: 'r' }, { crew_name: adjusted, show_days: 1, travel_days: 1, reason: 'x' }];
    expect(adjustmentFor(adjustments.slice(adjusted === 'Sam' ? 0 : 1), crewName)?.crew_name).toBe(expected);
  });

  it('asks about the notes with the crew and the number of shows', () => {
    const prompt = notesPrompt('Sam only does the first two shows', ['Sam Rivers', 'Alex'], 3).split('\n');
    expect(prompt[2]).toBe('Notes: "Sam only does the first two shows"');
    expect(prompt[4]).toBe('Selected crew members: Sam Rivers, Alex');
    expect(prompt[5]).toBe('Number of shows: 3');
    expect(notesPrompt('x', [], 0).split('\n').slice(4, 6)).toEqual(['', '']);
  });
});

describe('routing documents', () => {
  it.each([
    ['image/png', true],
    ['application/pdf', true],
    ['text/csv', true],
    ['application/vnd.ms-excel', true],
    ['application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', true],
    ['application/zip', false],
    ['', false],
  ])('%j is taken: %s', (type, taken) => {
    expect(isRoutingDocument({ type })).toBe(taken);
  });

  it.each([
    ['Plan.PDF', 'PDF uploaded successfully'],
    ['plan.xlsx', 'Spreadsheet uploaded successfully'],
    ['plan.csv', 'Spreadsheet uploaded successfully'],
    ['plan.png', null],
  ])('%s → %s', (name, note) => {
    expect(uploadedDocumentNote(name)).toBe(note);
  });

  it('turns answered venues into entries with rates (none, never 1:1, when the lookup fails), withholding and text fields', async () => {
    const asked: string[] = [];
    const getRate = async (from: string, to: string) => {
      asked.push(`${from}>${to}`);
      if (from === 'USD') throw new Error('down');
      return 0.85;
    };
    const entries = await venueEntriesFromAnswer(
      [
        { venue_name: 'Astra', city: 'Berlin', country: 'DE', date: '2026-06-01', gross_fee: 10000, currency: 'EUR', withholding_tax_rate: null, agent_commission_rate: 10, buyout_amount: 500, deal_notes: 'n' },
        { venue_name: 'Roundhouse', city: 'London', country: 'GB', date: '2026-06-03', gross_fee: 8000, currency: 'GBP' },
        { venue_name: 'Bowery', city: 'NYC', country: 'US', date: '', gross_fee: 5000, currency: 'USD', withholding_tax_rate: 20 },
        { venue_name: 'No fee', city: 'Paris', country: 'FR', currency: 'EUR', gross_fee: null },
      ],
      'GBP',
      getRate,
      1000,
    );
    expect(asked).toEqual(['EUR>GBP', 'USD>GBP']);
    expect(entries.map((e) => [e.id, e.exchange_rate, e.subject_to_withholding_tax, e.withholding_tax_rate, e.subject_to_agent_commission, e.agent_commission_rate, e.buyout_amount])).toEqual([
      ['1000', 0.85, true, '15', true, '10', '500'],
      ['1001', 1, false, '0', false, '0', '0'],
      ['1002', 0, true, '20', false, '0', '0'],
      ['1003', 1, true, '15', false, '0', '0'],
    ]);
    expect(entries[3]).toMatchObject({ date: '', gross_fee: 0, potential_walkout: 0, notes: '', buyout_commissioned: false });
  });

  it('converts read venues into the form\'s budget currency', async () => {
    const entries = await venueEntriesFromAnswer([{ venue_name: 'A', gross_fee: 100, currency: 'GBP' }], 'EUR', async (from, to) => (from === 'GBP' && to === 'EUR' ? 1.17 : 0));
    expect(entries[0].exchange_rate).toBe(1.17);
  });
});

describe('the year check', () => {
  it.each([
    ['2024-06-01', 2, '2026-06-01'],
    ['2024-02-29', 2, '2026-02-28'],
    ['2024-02-29', 4, '2028-02-29'],
    ['2023-12-31', -1, '2022-12-31'],
    ['June 1st', 2, 'June 1st'],
    ['', 2, ''],
  ])('%s moved %i years → %s', (date, years, expected) => {
    expect(shiftYear(date, years)).toBe(expected);
  });

  it.each([
    [2024, 2026, 'These dates are from 2024 — is that right?'],
    [2026, 2026, 'Confirm the tour year'],
  ])('year %i in %i is titled %s', (year, current, title) => {
    expect(yearCheckWording(year, current).title).toBe(title);
  });

  it('offers three years back to five ahead', () => {
    expect(yearOptions(2026)).toEqual([2023, 2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031]);
  });
});
