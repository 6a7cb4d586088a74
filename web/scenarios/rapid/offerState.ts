// The quick offer wizard's state and every change the steps make to it, as plain functions: the offer's
// fields (typed as text, read as exact decimals when figures are made), the chosen artist and crew, the
// travel plan with its shared and per-person costs, the stay, and the contingency.
import { crewMethodForGroup, offerWithholdingRate, TRAVEL_METHODS, type CrewTravelMethodId } from './offerTables';

/** One chosen crew member with the rates and home data copied from the crew list. */
export interface OfferCrewMember {
  id: string;
  crew_name: string;
  role: string;
  show_day_rate: number;
  travel_day_rate: number;
  per_diem_rate: number;
  home_location: string;
  home_latitude: number | null;
  home_longitude: number | null;
  nearest_major_station: string;
}

/** A crew member as the crew list holds it. */
export interface CrewListMember {
  id: string;
  artist_name?: string | null;
  crew_name?: string | null;
  role?: string | null;
  show_day_rate?: number | null;
  travel_day_rate?: number | null;
  per_diem_rate?: number | null;
  home_location?: string | null;
  home_latitude?: number | null;
  home_longitude?: number | null;
  nearest_major_station?: string | null;
}

export interface SharedTravelCost {
  id: string;
  description: string;
  amount: string;
}

export interface CrewTravelCost {
  crew_id: string;
  crew_name: string;
  home_location: string;
  nearest_major_station: string;
  travel_method: CrewTravelMethodId;
  travel_cost: string;
  note: string;
  within_pickup_radius: boolean;
}

export interface OfferState {
  venue_name: string;
  venue_city: string;
  venue_country: string;
  show_date: string;
  offer_amount: string;
  offer_currency: string;
  buyout_amount: string;
  withholding_tax_rate: string;
  agent_commission_rate: string;
  offer_notes: string;
  artist_id: string;
  artist_name: string;
  selected_crew_ids: string[];
  crew_data: OfferCrewMember[];
  travel_days_required: boolean;
  number_of_travel_days: string;
  travel_method: string;
  splitter_start_location: string;
  travel_costs: SharedTravelCost[];
  crew_travel_costs: CrewTravelCost[];
  accommodation_rooms: string;
  accommodation_rate: string;
  accommodation_nights: string;
  /** Percent: 0, 5, 10, 15 or 20. */
  budget_contingency: number;
}

export const CONTINGENCY_CHOICES = [0, 5, 10, 15, 20] as const;

export function emptyOffer(): OfferState {
  return {
    venue_name: '',
    venue_city: '',
    venue_country: '',
    show_date: '',
    offer_amount: '',
    offer_currency: 'GBP',
    buyout_amount: '',
    withholding_tax_rate: '0',
    agent_commission_rate: '0',
    offer_notes: '',
    artist_id: '',
    artist_name: '',
    selected_crew_ids: [],
    crew_data: [],
    travel_days_required: false,
    number_of_travel_days: '0',
    travel_method: 'none',
    splitter_start_location: '',
    travel_costs: [],
    crew_travel_costs: [],
    accommodation_rooms: '0',
    accommodation_rate: '0',
    accommodation_nights: '0',
    budget_contingency: 0,
  };
}

/** What step 1 needs before "Continue": the venue, the show date and the offer amount. */
export function offerDetailsComplete(state: OfferState): boolean {
  return state.venue_name.trim() !== '' && state.show_date !== '' && state.offer_amount.trim() !== '';
}

/** Choosing a country sets the withholding rate to the table's (0 for a country it does not rate). */
export function chooseCountry(state: OfferState, country: string): OfferState {
  return { ...state, venue_country: country, withholding_tax_rate: String(offerWithholdingRate(country)) };
}

/** Choosing an artist clears the crew choice. */
export function chooseArtist(state: OfferState, artist: { id: string; name?: string | null } | null): OfferState {
  return { ...state, artist_id: artist?.id ?? '', artist_name: artist?.name ?? '', selected_crew_ids: [], crew_data: [] };
}

const numberOr0 = (value: number | null | undefined) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const coordinate = (value: number | null | undefined) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** The crew member's rates and home data as the offer keeps them. */
export function offerCrewMember(member: CrewListMember): OfferCrewMember {
  return {
    id: member.id,
    crew_name: member.crew_name ?? '',
    role: member.role ?? '',
    show_day_rate: numberOr0(member.show_day_rate),
    travel_day_rate: numberOr0(member.travel_day_rate),
    per_diem_rate: numberOr0(member.per_diem_rate),
    home_location: member.home_location ?? '',
    home_latitude: coordinate(member.home_latitude),
    home_longitude: coordinate(member.home_longitude),
    nearest_major_station: member.nearest_major_station ?? '',
  };
}

/** The crew of an artist: the crew members filed under the artist's name. */
export function crewOfArtist(crew: readonly CrewListMember[], artistName: string): CrewListMember[] {
  return artistName ? crew.filter((member) => member.artist_name === artistName) : [];
}

/** The crew choice set to `members`, in the crew list's order. */
export function chooseCrew(state: OfferState, members: readonly CrewListMember[]): OfferState {
  const chosen = members.map(offerCrewMember);
  return { ...state, selected_crew_ids: chosen.map((member) => member.id), crew_data: chosen };
}

/** Ticks or unticks one crew member. */
export function toggleCrewMember(state: OfferState, member: CrewListMember, available: readonly CrewListMember[]): OfferState {
  const ticked = new Set(state.selected_crew_ids);
  if (ticked.has(member.id)) ticked.delete(member.id);
  else ticked.add(member.id);
  return chooseCrew(state, available.filter((candidate) => ticked.has(candidate.id)));
}

/** "No" sets the travel days to 0. */
export function setTravelDaysRequired(state: OfferState, required: boolean): OfferState {
  return { ...state, travel_days_required: required, number_of_travel_days: required ? state.number_of_travel_days : '0' };
}

function travelEntryFor(member: OfferCrewMember, method: CrewTravelMethodId): CrewTravelCost {
  return {
    crew_id: member.id,
    crew_name: member.crew_name,
    home_location: member.home_location,
    nearest_major_station: member.nearest_major_station,
    travel_method: method,
    travel_cost: '0',
    note: '',
    within_pickup_radius: false,
  };
}

/**
 * One travel entry per chosen crew member, in the crew's order: kept as entered for members still chosen, new
 * ones with the group's method, none for members no longer chosen (their costs would otherwise stay in the
 * totals). The van pickup is decided again for a splitter plan.
 */
export function syncCrewTravel(state: OfferState): OfferState {
  const method = crewMethodForGroup(state.travel_method);
  const existing = new Map(state.crew_travel_costs.map((entry) => [entry.crew_id, entry]));
  const entries = state.crew_data.map((member) => existing.get(member.id) ?? travelEntryFor(member, method));
  const same = entries.length === state.crew_travel_costs.length && entries.every((entry, index) => entry === state.crew_travel_costs[index]);
  if (same) return state;
  return applyPickupRule({ ...state, crew_travel_costs: entries });
}

let costCounter = 0;
/** An id for a shared cost row (local to the wizard). */
export function newCostId(): string {
  costCounter += 1;
  return `cost-${Date.now().toString(36)}-${costCounter}`;
}

/**
 * A travel method replaces the shared costs with its defaults, marks travel days as required for every
 * method but "none" (which also sets the days to 0), and resets every crew member's method from the group's
 * with no pickup; a splitter plan then decides the pickups.
 */
export function chooseTravelMethod(state: OfferState, methodId: string): OfferState {
  const method = TRAVEL_METHODS.find((candidate) => candidate.id === methodId);
  if (!method) return state;
  const crewMethod = crewMethodForGroup(method.id);
  const travelling = method.id !== 'none';
  const next: OfferState = {
    ...state,
    travel_method: method.id,
    travel_costs: method.defaultCosts.map((cost) => ({ id: newCostId(), description: cost.description, amount: String(cost.amount) })),
    travel_days_required: travelling,
    number_of_travel_days: travelling ? state.number_of_travel_days : '0',
    crew_travel_costs: state.crew_travel_costs.map((entry) => ({ ...entry, travel_method: crewMethod, within_pickup_radius: false })),
  };
  return applyPickupRule(next);
}

export function setSplitterStart(state: OfferState, start: string): OfferState {
  return applyPickupRule({ ...state, splitter_start_location: start });
}

const firstPart = (place: string) => (place.split(',')[0] ?? '').trim().toLowerCase();

/**
 * Whether the van picks up a crew member living at `home` when it starts at `start`: the start place contains
 * the first comma-separated part of the home, or the home contains the first part of the start. An empty part
 * matches nothing (an empty start place would otherwise be "contained" in every home).
 */
export function pickedUpByVan(start: string, home: string): boolean {
  const startText = start.trim().toLowerCase();
  const homeText = home.trim().toLowerCase();
  const homeFirst = firstPart(home);
  const startFirst = firstPart(start);
  return (homeFirst !== '' && startText.includes(homeFirst)) || (startFirst !== '' && homeText.includes(startFirst));
}

/**
 * The splitter van's pickups: a crew member without a home location travels by "other"; one with home
 * coordinates is picked up whatever the start place; the others are picked up when their home matches the
 * start place (`pickedUpByVan`) and take the train otherwise. Nothing changes for other travel methods.
 */
export function applyPickupRule(state: OfferState): OfferState {
  if (state.travel_method !== 'splitter') return state;
  const members = new Map(state.crew_data.map((member) => [member.id, member]));
  const crew_travel_costs = state.crew_travel_costs.map((entry): CrewTravelCost => {
    const member = members.get(entry.crew_id);
    const home = member?.home_location ?? entry.home_location;
    if (!home.trim()) return { ...entry, travel_method: 'other', within_pickup_radius: false };
    const hasCoordinates = member?.home_latitude != null && member?.home_longitude != null;
    const picked = hasCoordinates || pickedUpByVan(state.splitter_start_location, home);
    return { ...entry, travel_method: picked ? 'van_pickup' : 'train', within_pickup_radius: picked };
  });
  return { ...state, crew_travel_costs };
}

/** "Apply to All": the cost of one entry set on every entry with the same method. */
export function applyCostToAll(state: OfferState, crewId: string): OfferState {
  const source = state.crew_travel_costs.find((entry) => entry.crew_id === crewId);
  if (!source) return state;
  return {
    ...state,
    crew_travel_costs: state.crew_travel_costs.map((entry) =>
      entry.travel_method === source.travel_method ? { ...entry, travel_cost: source.travel_cost } : entry,
    ),
  };
}

export function updateCrewTravel(state: OfferState, crewId: string, changes: Partial<CrewTravelCost>): OfferState {
  return { ...state, crew_travel_costs: state.crew_travel_costs.map((entry) => (entry.crew_id === crewId ? { ...entry, ...changes } : entry)) };
}

export function addSharedCost(state: OfferState): OfferState {
  return { ...state, travel_costs: [...state.travel_costs, { id: newCostId(), description: '', amount: '0' }] };
}

export function updateSharedCost(state: OfferState, id: string, changes: Partial<SharedTravelCost>): OfferState {
  return { ...state, travel_costs: state.travel_costs.map((cost) => (cost.id === id ? { ...cost, ...changes } : cost)) };
}

export function removeSharedCost(state: OfferState, id: string): OfferState {
  return { ...state, travel_costs: state.travel_costs.filter((cost) => cost.id !== id) };
}
