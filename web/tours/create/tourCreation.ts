// The rules of creating a tour, apart from React: the dialog's form, the tour's day records, the crew's
// salary and cost lines, the venues read from a routing document and the year check that moves them.

import { Decimal, toDecimal, toStoredAmount } from '../../budget/money';
import { suggestedWithholdingRate } from '../../scenarios/withholdingTax';
import type { VenueEntry } from '../../scenarios/venueIncome';

const DAY_MS = 86_400_000;
const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

export interface TourForm {
  name: string;
  artist_name: string;
  start_date: string;
  end_date: string;
  status: 'planning';
  budget_currency: string;
  /** An ISO country code; empty for "No default" (stored as null). */
  home_country: string;
  notes: string;
  expected_income_gbp: number;
  potential_income_gbp: number;
}

export function defaultTourForm(artist = ''): TourForm {
  return {
    name: '',
    artist_name: artist,
    start_date: '',
    end_date: '',
    status: 'planning',
    budget_currency: 'GBP',
    home_country: 'GB',
    notes: '',
    expected_income_gbp: 0,
    potential_income_gbp: 0,
  };
}

/** What the dialog hands to a creation flow. */
export interface CreateTourData extends Omit<TourForm, 'home_country' | 'status'> {
  /** "planning" from the dialog; the road module's tours start "active". */
  status: TourForm['status'] | 'active';
  home_country: string | null;
  routing_image_url: string | null;
  venues: VenueEntry[];
  selectedCrew: string[];
}

/** A crew member as the flows read it. */
export interface CrewMemberLike {
  id: string;
  crew_name?: string | null;
  role?: string | null;
  artist_name?: string | null;
  show_day_rate?: number | string | null;
  travel_day_rate?: number | string | null;
  per_diem_rate?: number | string | null;
}

// ---------------------------------------------------------------- calendar days

export function isIsoDay(text: unknown): text is string {
  if (typeof text !== 'string') return false;
  const match = ISO_DAY.exec(text);
  if (!match) return false;
  const date = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
  return date.getUTCMonth() === Number(match[2]) - 1 && date.getUTCDate() === Number(match[3]);
}

function dayNumber(day: string): number {
  const [year, month, date] = day.split('-').map(Number);
  return Date.UTC(year, month - 1, date) / DAY_MS;
}

function dayText(dayNumberValue: number): string {
  return new Date(dayNumberValue * DAY_MS).toISOString().slice(0, 10);
}

/** Every calendar day from `start` to `end` inclusive; `start` alone when `end` is empty. */
export function calendarDays(start: string, end?: string | null): string[] {
  if (!isIsoDay(start)) return [];
  if (!isIsoDay(end)) return [start];
  const days: string[] = [];
  for (let day = dayNumber(start); day <= dayNumber(end); day++) days.push(dayText(day));
  return days;
}

/** The device's calendar date as "yyyy-MM-dd" (today is local everywhere in the app). */
export function localToday(now = new Date()): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

// ---------------------------------------------------------------- day records

export type DayRecord = {
  id: string;
  tour_id: string;
  date: string;
  name: string;
  city: string;
  country: string;
  day_type: 'show_day' | 'travel_day';
  order?: number;
};

/** The placeholder days the dialog inserts for a tour created without venues: every day a "TBC" show day. */
export function placeholderShowDays(tourId: string, form: Pick<TourForm, 'start_date' | 'end_date' | 'home_country'>, makeId: () => string): DayRecord[] {
  return calendarDays(form.start_date, form.end_date).map((date) => ({
    id: makeId(),
    tour_id: tourId,
    date,
    name: 'TBC',
    city: 'TBC',
    country: form.home_country || '',
    day_type: 'show_day',
  }));
}

/** The sorted "yyyy-MM-dd" dates of the venues. */
export function venueDates(venues: readonly Pick<VenueEntry, 'date'>[]): string[] {
  return venues
    .map((venue) => venue.date)
    .filter(isIsoDay)
    .sort();
}

/**
 * The days of a tour created from the artist page: from the tour's start (or the first show) to its end
 * (or the last show), a show day on each venue's date (the later venue wins a shared day), "TBC" travel
 * days between.
 */
export function artistPageDays(
  tour: { id: string; start_date?: string | null; end_date?: string | null; home_country?: string | null },
  venues: readonly VenueEntry[],
  makeId: () => string,
): DayRecord[] {
  const dates = venueDates(venues);
  const start = isIsoDay(tour.start_date) ? tour.start_date : dates[0];
  const end = isIsoDay(tour.end_date) ? tour.end_date : dates[dates.length - 1];
  if (!start) return [];
  const showOn = new Map<string, VenueEntry>();
  for (const venue of [...venues].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0))) showOn.set(venue.date, venue);
  const home = tour.home_country || '';
  return calendarDays(start, end).map((date) => {
    const venue = showOn.get(date);
    return venue
      ? { id: makeId(), tour_id: tour.id, date, name: venue.venue_name, city: venue.city, country: venue.country || home, day_type: 'show_day' }
      : { id: makeId(), tour_id: tour.id, date, name: 'TBC', city: 'TBC', country: home, day_type: 'travel_day' };
  });
}

// ---------------------------------------------------------------- crew lines

/** Show days = the number of venues; travel days = the days spanned by the shows less the shows (two or more). */
export function crewDayCounts(venues: readonly Pick<VenueEntry, 'date'>[]): { showDays: number; travelDays: number } {
  const showDays = venues.length;
  const dates = venueDates(venues);
  if (venues.length < 2 || dates.length < 2) return { showDays, travelDays: 0 };
  const span = dayNumber(dates[dates.length - 1]) - dayNumber(dates[0]) + 1;
  return { showDays, travelDays: Math.max(0, span - showDays) };
}

export interface CrewAdjustment {
  crew_name: string;
  show_days: number | null;
  travel_days: number | null;
  reason: string;
}

/** The first adjustment whose name contains the crew member's name or is contained in it (without case). */
export function adjustmentFor(adjustments: readonly CrewAdjustment[], crewName: string): CrewAdjustment | undefined {
  const name = crewName.toLowerCase();
  if (!name) return undefined;
  return adjustments.find((adjustment) => {
    const named = String(adjustment.crew_name ?? '').toLowerCase();
    return named !== '' && (named.includes(name) || name.includes(named));
  });
}

export interface CrewLines {
  salary: Record<string, unknown>;
  perDiem: Record<string, unknown> | null;
  airfare: Record<string, unknown>;
}

/** The salary line, the per-diem line (when the crew member has a per-diem rate and days) and the airfare placeholder. */
export function crewLinesFor(
  crew: CrewMemberLike,
  context: { tourId: string; scenarioId: string | null; showDays: number; travelDays: number; notes?: string },
): CrewLines {
  const name = crew.crew_name ?? '';
  const showRate = toDecimal(crew.show_day_rate);
  const travelRate = toDecimal(crew.travel_day_rate);
  const perDiemRate = toDecimal(crew.per_diem_rate);
  const days = context.showDays + context.travelDays;
  const owner = { tour_id: context.tourId, scenario_id: context.scenarioId };
  const salary: Record<string, unknown> = {
    ...owner,
    crew_name: name,
    role: crew.role ?? '',
    show_day_rate: showRate.toNumber(),
    travel_day_rate: travelRate.toNumber(),
    number_of_show_days: context.showDays,
    number_of_travel_days: context.travelDays,
    total_cost: toStoredAmount(showRate.mul(context.showDays).add(travelRate.mul(context.travelDays))),
  };
  if (context.notes !== undefined) salary.notes = context.notes;
  const perDiem =
    perDiemRate.isPositive() && days > 0
      ? {
          ...owner,
          category: 'per_diems',
          description: 'Per Diems - ' + name,
          quantity: days,
          unit_cost: perDiemRate.toNumber(),
          total_cost: toStoredAmount(perDiemRate.mul(days)),
        }
      : null;
  const airfare = { ...owner, category: 'airfares_ground_transport', description: 'Airfare - ' + name, quantity: 1, unit_cost: 0, total_cost: 0 };
  return { salary, perDiem, airfare };
}

/** The assistant's question about the tour's notes (the `Tours` page's flow). */
export function notesPrompt(notes: string, crewNames: readonly string[], venueCount: number): string {
  return [
    'Analyze the following tour notes and extract any specific instructions about crew members, budget adjustments, or tour details:',
    '',
    `Notes: "${notes}"`,
    '',
    crewNames.length ? 'Selected crew members: ' + crewNames.join(', ') : '',
    venueCount ? 'Number of shows: ' + venueCount : '',
    '',
    'Return a JSON object with:',
    '- crew_adjustments: array of {crew_name: string, show_days: number (or null if not specified), travel_days: number (or null if not specified), reason: string}',
    '- other_notes: array of any other important details not related to crew days',
    '',
    'Only include crew members that are explicitly mentioned in the notes with specific day counts or show attendance.',
  ].join('\n');
}

export const NOTES_ANSWER_SCHEMA = {
  type: 'object',
  properties: {
    crew_adjustments: {
      type: 'array',
      items: {
        type: 'object',
        properties: {
          crew_name: { type: 'string' },
          show_days: { type: ['number', 'null'] },
          travel_days: { type: ['number', 'null'] },
          reason: { type: 'string' },
        },
      },
    },
    other_notes: { type: 'array', items: { type: 'string' } },
  },
} as const;

// ---------------------------------------------------------------- routing documents

export const ROUTING_FILE_ACCEPT =
  'image/*,.pdf,.xlsx,.xls,.csv,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet,application/vnd.ms-excel,text/csv';

const DOCUMENT_TYPES = new Set([
  'application/pdf',
  'application/vnd.ms-excel',
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  'text/csv',
]);

/** Whether a file is a routing document the reader takes (a picture, PDF, spreadsheet or CSV). */
export function isRoutingDocument(file: Pick<File, 'type'>): boolean {
  return file.type.startsWith('image/') || DOCUMENT_TYPES.has(file.type);
}

/** The note shown under an uploaded routing document, or null for a picture (shown as a preview). */
export function uploadedDocumentNote(fileName: string): string | null {
  const name = fileName.toLowerCase();
  if (name.endsWith('.pdf')) return 'PDF uploaded successfully';
  if (name.endsWith('.xlsx') || name.endsWith('.xls') || name.endsWith('.csv')) return 'Spreadsheet uploaded successfully';
  return null;
}

/** One venue as `analyze-tour-document` answers it. */
export interface AnsweredVenue {
  venue_name?: string | null;
  city?: string | null;
  country?: string | null;
  date?: string | null;
  gross_fee?: number | null;
  potential_walkout?: number | null;
  buyout_amount?: number | null;
  agent_commission_rate?: number | null;
  withholding_tax_rate?: number | null;
  currency?: string | null;
  deal_notes?: string | null;
}

function positive(value: unknown): Decimal {
  const amount = toDecimal(value as string | number | null | undefined);
  return amount.isPositive() ? amount : Decimal.ZERO;
}

/**
 * The venue entries of a document's answer, all at once: rates to the form's budget currency fetched side by
 * side (a failed rate is 1), withholding from the answer or else the country's suggested rate.
 */
export async function venueEntriesFromAnswer(
  answered: readonly AnsweredVenue[],
  budgetCurrency: string,
  getRate: (from: string, to: string) => Promise<number>,
  nowMs = Date.now(),
): Promise<VenueEntry[]> {
  return Promise.all(
    answered.map(async (venue, index) => {
      const currency = venue.currency || 'GBP';
      const gross = toDecimal(venue.gross_fee);
      // A fee in another currency without a real rate stays unconverted (rate 0) until the user enters one.
      let rate = 1;
      if (currency !== budgetCurrency && gross.isPositive()) {
        try {
          const fetched = await getRate(currency, budgetCurrency);
          rate = Number.isFinite(fetched) && fetched > 0 ? fetched : 0;
        } catch {
          rate = 0;
        }
      }
      const commission = positive(venue.agent_commission_rate);
      const answeredWithholding = positive(venue.withholding_tax_rate);
      const suggested = suggestedWithholdingRate(venue.country);
      const withholding = answeredWithholding.isPositive() ? answeredWithholding : suggested !== undefined ? Decimal.from(suggested) : Decimal.ZERO;
      const buyout = positive(venue.buyout_amount);
      return {
        id: String(nowMs + index),
        venue_name: venue.venue_name ?? '',
        city: venue.city ?? '',
        country: venue.country ?? '',
        date: venue.date ?? '',
        gross_fee: gross.toNumber(),
        potential_walkout: toDecimal(venue.potential_walkout).toNumber(),
        currency,
        exchange_rate: rate,
        subject_to_agent_commission: commission.isPositive(),
        agent_commission_rate: commission.toString(),
        subject_to_withholding_tax: withholding.isPositive(),
        withholding_tax_rate: withholding.toString(),
        buyout_amount: buyout.toString(),
        buyout_commissioned: false,
        notes: venue.deal_notes ?? '',
      };
    }),
  );
}

// ---------------------------------------------------------------- the year check

export function yearOptions(currentYear: number): number[] {
  return Array.from({ length: 9 }, (_, index) => currentYear - 3 + index);
}

export function yearCheckWording(year: number, currentYear: number): { title: string; text: string } {
  if (year < currentYear) {
    return {
      title: `These dates are from ${year} — is that right?`,
      text: `Some or all extracted dates fall in ${year}. If the document didn't show a year, pick the correct one — every venue date will shift with it.`,
    };
  }
  return { title: 'Confirm the tour year', text: 'Confirm the tour year. Every venue date will be adjusted to match.' };
}

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

/**
 * A "yyyy-MM-dd" date moved by `years`, month and day kept; 29 February moved into a year without one
 * becomes 28 February. Other text is answered unchanged.
 */
export function shiftYear(date: string, years: number): string {
  const match = ISO_DAY.exec(date);
  if (!match || years === 0) return date;
  const year = Number(match[1]) + years;
  const day = match[2] === '02' && match[3] === '29' && !isLeapYear(year) ? '28' : match[3];
  return `${String(year).padStart(4, '0')}-${match[2]}-${day}`;
}
