// Local times of a tour without the network: zone tables, the world-cities data, the zone of a day and of an
// abbreviation, cross-zone journey durations and the zone guess for free-text locations.
export { AIRPORT_UTC_OFFSETS } from './tables/airportOffsets';
export { CITY_ZONE_OVERRIDES } from './tables/cityZoneOverrides';
export { COUNTRY_ALIASES } from './tables/countryAliases';
export { COUNTRY_ZONES } from './tables/countryZones';
export { QUICK_ZONE_GUESSES, type QuickZoneGuess } from './tables/quickZoneGuesses';
export { ZONE_ABBREVIATION_NAMES, type ZoneNames } from './tables/zoneAbbreviationNames';
export { ZONE_ABBREVIATION_OFFSETS, ZONE_ABBREVIATIONS } from './tables/zoneAbbreviationOffsets';
export { ZONE_LOOKUP_CANDIDATES } from './tables/zoneLookupCandidates';
export { abbreviationOffsetHours, airportOffsetHours, isZoneAbbreviation } from './offsetLookup';
export { airportPairFromTitle, type AirportPair } from './airportPairFromTitle';
export { abbreviationDurationMinutes, airportDurationMinutes, crossZoneDurationMinutes, titleDurationMinutes } from './crossZoneDuration';
export { loadWorldCities, loadedWorldCities, worldCitiesFrom, type WorldCities, type WorldCity } from './worldCities';
export { cityKey, zoneForDay, zoneFromCity, zoneFromCountry, type DayPlaces } from './placeZones';
export { zoneAbbreviation, zoneForAbbreviation, type ZoneDate } from './zoneAbbreviation';
export { resolveDayTimeZone, type DayTimeZone, type DayTimeZoneInput } from './dayTimeZone';
export { useDayTimeZone } from './useDayTimeZone';
export { detectZoneAbbreviation, guessZoneAbbreviation, type AskAssistant } from './zoneGuess';
