// The fixed tables of the quick offer calculator: withholding by country, the offer currencies, the group's
// travel methods with their default shared costs, and the ways one crew member travels.

/** Withholding-tax rate (percent) of a show in a country, as the offer form suggests it. */
export const OFFER_WHT_RATES: Readonly<Record<string, number>> = {
  'United States': 30,
  Canada: 15,
  Germany: 15,
  France: 15,
  Spain: 24,
  Italy: 30,
  Netherlands: 20,
  Belgium: 27,
  Switzerland: 35,
  Austria: 20,
  Sweden: 30,
  Norway: 25,
  Denmark: 25,
  'United Kingdom': 0,
  Ireland: 20,
  Australia: 15,
  Japan: 20,
};

/** The countries of the table in alphabetical order, as the country selector lists them. */
export const OFFER_COUNTRIES: readonly string[] = Object.keys(OFFER_WHT_RATES).sort((a, b) => a.localeCompare(b, 'en'));

/** "Germany (15% WHT)"; a country without withholding is its name alone. */
export function offerCountryLabel(country: string): string {
  const rate = OFFER_WHT_RATES[country] ?? 0;
  return rate > 0 ? `${country} (${rate}% WHT)` : country;
}

/** The table's rate of a country, 0 for a country it does not rate. */
export function offerWithholdingRate(country: string | null | undefined): number {
  return (country && OFFER_WHT_RATES[country]) || 0;
}

export interface OfferCurrency {
  code: string;
  symbol: string;
  name: string;
}

export const OFFER_CURRENCIES: readonly OfferCurrency[] = [
  { code: 'GBP', symbol: '£', name: 'British Pound' },
  { code: 'USD', symbol: '$', name: 'US Dollar' },
  { code: 'EUR', symbol: '€', name: 'Euro' },
  { code: 'CAD', symbol: 'C$', name: 'Canadian Dollar' },
  { code: 'AUD', symbol: 'A$', name: 'Australian Dollar' },
];

export type TravelMethodId = 'none' | 'splitter' | 'bus' | 'train' | 'flights' | 'ferry';

export interface TravelMethod {
  id: TravelMethodId;
  label: string;
  description: string;
  /** The shared costs a choice of this method starts with. */
  defaultCosts: readonly { description: string; amount: number }[];
}

export const TRAVEL_METHODS: readonly TravelMethod[] = [
  { id: 'none', label: 'No Travel Required', description: 'Local show, no travel costs', defaultCosts: [] },
  {
    id: 'splitter',
    label: 'Splitter Van',
    description: 'Van pickup with crew collection',
    defaultCosts: [
      { description: 'Van hire', amount: 0 },
      { description: 'Fuel', amount: 0 },
    ],
  },
  {
    id: 'bus',
    label: 'Tour Bus',
    description: 'Dedicated tour bus',
    defaultCosts: [
      { description: 'Bus hire (per day)', amount: 0 },
      { description: 'Fuel estimate', amount: 0 },
    ],
  },
  { id: 'train', label: 'Train', description: 'Rail travel', defaultCosts: [] },
  { id: 'flights', label: 'Flights', description: 'Air travel', defaultCosts: [{ description: 'Airport transfers', amount: 300 }] },
  {
    id: 'ferry',
    label: 'Ferry',
    description: 'Ferry crossing',
    defaultCosts: [
      { description: 'Ferry crossing', amount: 0 },
      { description: 'Vehicle hire', amount: 0 },
    ],
  },
];

export function travelMethodLabel(id: string): string {
  return TRAVEL_METHODS.find((method) => method.id === id)?.label ?? id;
}

export type CrewTravelMethodId = 'van_pickup' | 'train' | 'flight' | 'self_drive' | 'other';

export const CREW_TRAVEL_METHODS: readonly { id: CrewTravelMethodId; label: string }[] = [
  { id: 'van_pickup', label: 'Van Pickup' },
  { id: 'train', label: 'Train' },
  { id: 'flight', label: 'Flight' },
  { id: 'self_drive', label: 'Self Drive' },
  { id: 'other', label: 'Other' },
];

export function crewTravelMethodLabel(id: string): string {
  return CREW_TRAVEL_METHODS.find((method) => method.id === id)?.label ?? id;
}

/** How one crew member travels when the group travels by `group`. */
export function crewMethodForGroup(group: string): CrewTravelMethodId {
  switch (group) {
    case 'splitter':
      return 'van_pickup';
    case 'train':
      return 'train';
    case 'flights':
      return 'flight';
    default:
      return 'other';
  }
}
