// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  applyCostToAll,
  applyPickupRule,
  chooseArtist,
  chooseCountry,
  chooseCrew,
  chooseTravelMethod,
  emptyOffer,
  offerDetailsComplete,
  pickedUpByVan,
  setTravelDaysRequired,
  syncCrewTravel,
  toggleCrewMember,
  updateCrewTravel,
  type CrewListMember,
  type OfferState,
} from './offerState';
import { OFFER_COUNTRIES, OFFER_WHT_RATES, offerCountryLabel } from './offerTables';

const member = (id: string, over: Partial<CrewListMember> = {}): CrewListMember => ({ id, artist_name: 'Band', crew_name: 'Crew ' + id, ...over });
const withCrew = (members: CrewListMember[], over: Partial<OfferState> = {}) => syncCrewTravel(chooseCrew({ ...emptyOffer(), ...over }, members));

describe('offer tables', () => {
  it('rates 17 countries and lists them alphabetically with their withholding', () => {
    expect(Object.keys(OFFER_WHT_RATES)).toHaveLength(17);
    expect(OFFER_COUNTRIES[0]).toBe('Australia');
    expect(OFFER_COUNTRIES.at(-1)).toBe('United States');
    expect([offerCountryLabel('Switzerland'), offerCountryLabel('United Kingdom')]).toEqual(['Switzerland (35% WHT)', 'United Kingdom']);
  });
});

describe('the offer form', () => {
  it.each([
    ['Germany', '15'],
    ['Belgium', '27'],
    ['United Kingdom', '0'],
    ['Narnia', '0'],
  ])('choosing %s sets the withholding to %s', (country, rate) => {
    expect(chooseCountry({ ...emptyOffer(), withholding_tax_rate: '9' }, country).withholding_tax_rate).toBe(rate);
  });

  it.each([
    [{ venue_name: 'O2 Academy', show_date: '2025-06-14', offer_amount: '10000' }, true],
    [{ venue_name: '  ', show_date: '2025-06-14', offer_amount: '10000' }, false],
    [{ venue_name: 'O2 Academy', show_date: '', offer_amount: '10000' }, false],
    [{ venue_name: 'O2 Academy', show_date: '2025-06-14', offer_amount: '' }, false],
  ])('continues from the offer only with venue, date and amount (%o)', (fields, complete) => {
    expect(offerDetailsComplete({ ...emptyOffer(), ...fields })).toBe(complete);
  });

  it('choosing another artist clears the crew choice', () => {
    const state = chooseArtist(withCrew([member('a')]), { id: 'artist-2', name: 'Other Band' });
    expect([state.artist_name, state.selected_crew_ids, state.crew_data]).toEqual(['Other Band', [], []]);
  });

  it('ticking copies a crew member rates; unticking removes them', () => {
    const all = [member('a', { show_day_rate: 300, per_diem_rate: null }), member('b')];
    let state = toggleCrewMember(emptyOffer(), all[1], all);
    state = toggleCrewMember(state, all[0], all);
    expect(state.selected_crew_ids).toEqual(['a', 'b']);
    expect([state.crew_data[0].show_day_rate, state.crew_data[0].per_diem_rate]).toEqual([300, 0]);
    expect(toggleCrewMember(state, all[0], all).selected_crew_ids).toEqual(['b']);
  });
});

describe('travel', () => {
  it.each([
    ['flights', ['Airport transfers:300'], true, 'flight'],
    ['splitter', ['Van hire:0', 'Fuel:0'], true, 'other'],
    ['train', [], true, 'train'],
    ['none', [], false, 'other'],
  ])('choosing %s sets the shared costs, the travel days and the crew methods', (method, costs, required, crewMethod) => {
    const state = chooseTravelMethod(withCrew([member('a')], { number_of_travel_days: '2', travel_costs: [{ id: 'x', description: 'Old', amount: '9' }] }), method);
    expect(state.travel_costs.map((cost) => `${cost.description}:${cost.amount}`)).toEqual(costs);
    expect([state.travel_days_required, state.number_of_travel_days]).toEqual([required, required ? '2' : '0']);
    // A crew member without a home travels by "other" in a splitter plan.
    expect(state.crew_travel_costs.map((entry) => entry.travel_method)).toEqual([crewMethod]);
  });

  it('"No" travel days sets the days to 0', () => {
    expect(setTravelDaysRequired({ ...emptyOffer(), travel_days_required: true, number_of_travel_days: '3' }, false).number_of_travel_days).toBe('0');
  });

  it('keeps one travel entry per chosen crew member, also after the choice changes', () => {
    const all = [member('a'), member('b'), member('c')];
    let state = chooseTravelMethod(withCrew(all.slice(0, 2)), 'train');
    state = updateCrewTravel(state, 'a', { travel_cost: '45', note: 'Off-peak' });
    state = syncCrewTravel(toggleCrewMember(toggleCrewMember(state, all[1], all), all[2], all));
    expect(state.crew_travel_costs.map((entry) => [entry.crew_id, entry.travel_cost, entry.travel_method])).toEqual([
      ['a', '45', 'train'],
      ['c', '0', 'train'],
    ]);
  });

  it('"Apply to All" sets the cost on every crew member with the same method', () => {
    let state = chooseTravelMethod(withCrew([member('a'), member('b'), member('c')]), 'train');
    state = updateCrewTravel(state, 'c', { travel_method: 'flight' });
    state = applyCostToAll(updateCrewTravel(state, 'a', { travel_cost: '60' }), 'a');
    expect(state.crew_travel_costs.map((entry) => entry.travel_cost)).toEqual(['60', '60', '0']);
  });
});

describe('the splitter van pickup', () => {
  it.each([
    ['London', 'London, UK', true],
    ['Greater London', 'London', true],
    ['Manchester', 'Salford, Greater Manchester', true],
    ['Manchester', 'Liverpool, Merseyside', false],
    ['Manchester, UK', 'Manchester Piccadilly', true],
    ['Leeds', 'Bristol', false],
    ['', 'Bristol', false],
    ['   ', 'Bristol', false],
  ])('from %j, a crew member at home in %j is picked up: %s', (start, home, picked) => {
    expect(pickedUpByVan(start, home)).toBe(picked);
  });

  it('decides per crew member: no home → other, coordinates → pickup, else by place', () => {
    const crew = [
      member('home', { home_location: 'London, UK' }),
      member('far', { home_location: 'Glasgow' }),
      member('coords', { home_location: 'Cardiff', home_latitude: 51.48, home_longitude: -3.18 }),
      member('none'),
    ];
    const state = applyPickupRule({ ...chooseTravelMethod(withCrew(crew), 'splitter'), splitter_start_location: 'London' });
    expect(state.crew_travel_costs.map((entry) => [entry.crew_id, entry.travel_method, entry.within_pickup_radius])).toEqual([
      ['home', 'van_pickup', true],
      ['far', 'train', false],
      ['coords', 'van_pickup', true],
      ['none', 'other', false],
    ]);
  });
});
