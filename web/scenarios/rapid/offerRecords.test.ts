// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { Decimal } from '../../budget/money';
import { applyOfferAnswer, extractionOutput, offerEmailPrompt } from './offerExtraction';
import { offerFigures } from './offerFigures';
import { offerToTour, offerTourName, offerTourRecords, rapidBudgetRecord, type OfferTourEntities } from './offerRecords';
import { chooseCrew, chooseTravelMethod, emptyOffer, updateCrewTravel, type OfferState } from './offerState';

function exampleOffer(): OfferState {
  let state: OfferState = {
    ...emptyOffer(),
    venue_name: 'O2 Academy ',
    venue_city: 'Glasgow',
    venue_country: 'Germany',
    show_date: '2025-06-14',
    offer_amount: '10000',
    offer_currency: 'EUR',
    withholding_tax_rate: '15',
    agent_commission_rate: '10',
    buyout_amount: '500',
    offer_notes: 'Hotel buyout included',
    artist_id: 'artist-1',
    artist_name: 'The Band',
    number_of_travel_days: '2',
    accommodation_rooms: '2',
    accommodation_rate: '100',
    accommodation_nights: '3',
    budget_contingency: 10,
  };
  state = chooseCrew(state, [
    { id: 'a', crew_name: 'Alex', role: 'FOH', show_day_rate: 300, travel_day_rate: 150, per_diem_rate: 40 },
    { id: 'b', crew_name: 'Sam', role: 'Backline', show_day_rate: 300, travel_day_rate: 150, per_diem_rate: 0 },
  ]);
  state = chooseTravelMethod({ ...state, crew_travel_costs: [] }, 'flights');
  state = { ...state, crew_travel_costs: state.crew_data.map((m) => ({ crew_id: m.id, crew_name: m.crew_name, home_location: '', nearest_major_station: '', travel_method: 'flight', travel_cost: '0', note: '', within_pickup_radius: false })) };
  return updateCrewTravel(state, 'a', { travel_cost: '120', note: 'Easyjet' });
}

const figuresOf = (state: OfferState) => offerFigures(state, Decimal.from('0.85'));

describe('the saved offer', () => {
  it('holds every field and result, rounded to the cent, with status "completed"', () => {
    const state = exampleOffer();
    const record = rapidBudgetRecord(state, figuresOf(state));
    expect(record).toMatchObject({
      status: 'completed',
      venue_name: 'O2 Academy',
      offer_amount: 10000,
      exchange_rate: 0.85,
      net_income_gbp: 6800,
      total_crew_costs: 1320,
      total_travel_costs: 420,
      total_accommodation: 600,
      budget_contingency: 10,
      contingency_amount: 234,
      total_expenses: 2574,
      estimated_profit: 4226,
      number_of_travel_days: 2,
    });
    expect((record.crew_data as { total_cost: number }[]).map((crew) => crew.total_cost)).toEqual([720, 600]);
    expect((record.crew_travel_costs as { travel_cost: number }[]).map((entry) => entry.travel_cost)).toEqual([120, 0]);
  });
});

describe('the tour an offer becomes', () => {
  it.each([
    ['2025-06-14', 'O2 Academy - Jun 2025'],
    ['2026-01-02', 'O2 Academy - Jan 2026'],
  ])('an offer on %s is named %s', (day, name) => {
    expect(offerTourName({ venue_name: ' O2 Academy', show_date: day })).toBe(name);
  });

  it('is an offer of one day whose income, crew, travel and stay name no scenario', () => {
    const state = exampleOffer();
    const records = offerTourRecords(state, figuresOf(state), 'tour-1');
    expect(records.tour).toEqual({
      id: 'tour-1', name: 'O2 Academy - Jun 2025', artist_name: 'The Band', artist_id: 'artist-1', start_date: '2025-06-14', end_date: '2025-06-14',
      status: 'offer', budget_currency: 'GBP', notes: 'Hotel buyout included',
    });
    expect(records.showDate).toEqual({ tour_id: 'tour-1', name: 'O2 Academy', city: 'Glasgow', country: 'Germany', date: '2025-06-14', order: 0 });
    expect(records.income).toMatchObject({
      amount: 10000, currency: 'EUR', exchange_rate_to_gbp: 0.85, amount_gbp: 8500, withholding_tax_amount_gbp: 1275, agent_commission_amount_gbp: 850,
      buyout_amount: 500, buyout_amount_gbp: 425, net_income_gbp: 6800, location: 'Glasgow', deal_notes: 'Hotel buyout included',
    });
    expect(records.salaries.map((line) => [line.crew_name, line.number_of_show_days, line.number_of_travel_days, line.total_cost])).toEqual([
      ['Alex', 1, 2, 600],
      ['Sam', 1, 2, 600],
    ]);
    expect(records.budgetLines.map((line) => [line.category, line.description, line.quantity, line.total_cost])).toEqual([
      ['per_diems', 'Per Diems - Alex', 3, 120],
      ['airfares_ground_transport', 'Airport transfers', 1, 300],
      ['airfares_ground_transport', 'Travel - Alex (Flight): Easyjet', 1, 120],
    ]);
    expect(records.accommodation).toEqual({ tour_id: 'tour-1', date: '2025-06-14', location: 'Glasgow', number_of_rooms: 2, rate_per_room: 100, total_cost: 600 });
    const all = [records.income, records.showDate, ...records.salaries, ...records.budgetLines, records.accommodation];
    expect(all.some((record) => record && 'scenario_id' in record)).toBe(false);
  });

  it('has no stay without rooms or nights', () => {
    const state = { ...exampleOffer(), accommodation_nights: '0' };
    expect(offerTourRecords(state, figuresOf(state), 't').accommodation).toBeNull();
  });

  it('writes the tour first and stops at a failing record, keeping what was written', async () => {
    const written: string[] = [];
    const creator = (name: string, fail = false) => ({
      create: async (data: Record<string, unknown>) => {
        if (fail) throw new Error(name + ' refused');
        written.push(name);
        return { id: String(data.id ?? name) };
      },
    });
    const entities: OfferTourEntities = {
      Tour: creator('Tour'), TourModuleLink: { filter: async () => [], ...creator('TourModuleLink') }, TourvaneTourDate: creator('TourvaneTourDate'), Income: creator('Income'),
      SalaryLineItem: creator('SalaryLineItem', true), BudgetLineItem: creator('BudgetLineItem'), AccommodationLineItem: creator('AccommodationLineItem'),
    };
    const state = exampleOffer();
    await expect(offerToTour(entities, state, figuresOf(state), 'tour-9')).rejects.toThrow('SalaryLineItem refused');
    expect(written).toEqual(['Tour', 'TourModuleLink', 'TourModuleLink', 'TourModuleLink', 'TourModuleLink', 'TourvaneTourDate', 'Income']);
  });
});

describe('an offer read by the assistant', () => {
  it('asks with the fields and the text', () => {
    const prompt = offerEmailPrompt('Fee €10,000');
    expect(prompt.startsWith('Extract offer details from this email/text. Return a JSON object with:\n')).toBe(true);
    expect(prompt.endsWith('\n\nText to parse:\nFee €10,000')).toBe(true);
  });

  it.each([
    [
      'a full answer',
      { venue_name: 'O2 Academy', venue_city: 'Glasgow', venue_country: 'Germany', show_date: '2025-06-14', offer_amount: 10000, offer_currency: 'eur', buyout_amount: 500, agent_commission_rate: 10 },
      { venue_name: 'O2 Academy', show_date: '2025-06-14', offer_amount: '10000', offer_currency: 'EUR', buyout_amount: '500', agent_commission_rate: '10', withholding_tax_rate: '15' },
    ],
    [
      'a thin answer: empty texts, zeros and GBP',
      { venue_name: 'Club' },
      { venue_name: 'Club', venue_city: '', show_date: '', offer_amount: '0', offer_currency: 'GBP', buyout_amount: '0', agent_commission_rate: '0', withholding_tax_rate: '0' },
    ],
    [
      'unusable values are not taken over',
      { show_date: 'next Friday', offer_amount: -5, offer_currency: 'euros', venue_country: 'Atlantis' },
      { show_date: '', offer_amount: '0', offer_currency: 'GBP', withholding_tax_rate: '0', venue_country: 'Atlantis' },
    ],
  ])('fills the form from %s', (_name, answer, expected) => {
    expect(applyOfferAnswer(emptyOffer(), answer)).toMatchObject(expected);
  });

  it('takes the pasted text as notes, a document leaves them', () => {
    const state = { ...emptyOffer(), offer_notes: 'kept' };
    expect([applyOfferAnswer(state, {}, 'pasted').offer_notes, applyOfferAnswer(state, {}).offer_notes]).toEqual(['pasted', 'kept']);
  });

  it.each([
    [{ status: 'success', output: { venue_name: 'X' } }, { venue_name: 'X' }],
    [{ status: 'error', output: { venue_name: 'X' } }, null],
    [{ status: 'success' }, null],
    [null, null],
  ])('reads a file answer %j', (answer, output) => {
    expect(extractionOutput(answer)).toEqual(output);
  });
});
