// The zone of a show date for its heading, clocks and "now" line: from the day's city and country, then its
// stay's; failing those, from the arrival zone of the day's last travel leg.
import { zoneForDay } from './placeZones';
import { zoneAbbreviation, zoneForAbbreviation } from './zoneAbbreviation';
import type { WorldCities } from './worldCities';

export interface DayTimeZoneInput {
  /** The show date record: its `city`, `country` and `date` ("yyyy-MM-dd"). */
  venue: { city?: string | null; country?: string | null; date?: string | null } | null | undefined;
  /** The day's first stay, or null. */
  accommodation?: { city?: string | null; country?: string | null } | null;
  /** The arrival abbreviation of the day's last leg by departure time, or null. */
  travelArrivalTimezone?: string | null;
  /** The date to name the zone on ("yyyy-MM-dd"); the show date's own when absent. */
  date?: string | null;
}

export interface DayTimeZone {
  abbr: string | null;
  iana: string | null;
}

/** The day's abbreviation and IANA zone, both possibly null; `cities` is null until the world-cities data has arrived. */
export function resolveDayTimeZone(input: DayTimeZoneInput, cities: WorldCities | null): DayTimeZone {
  const { venue, accommodation, travelArrivalTimezone } = input;
  const date = input.date || venue?.date || null;
  const zone = zoneForDay(cities, {
    venueCity: venue?.city,
    venueCountry: venue?.country,
    accCity: accommodation?.city,
    accCountry: accommodation?.country,
  });
  const abbreviation = zoneAbbreviation(zone, date);
  if (abbreviation) return { abbr: abbreviation, iana: zone };
  if (travelArrivalTimezone) return { abbr: travelArrivalTimezone, iana: zoneForAbbreviation(travelArrivalTimezone, date) };
  return { abbr: null, iana: null };
}
