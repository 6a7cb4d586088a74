// The zone rules the travel section uses: the abbreviations a leg may carry, the guess for an address and
// the duration of a flight from the airports in its title.
export { detectZoneAbbreviation, isZoneAbbreviation, titleDurationMinutes, ZONE_ABBREVIATIONS } from '../timezones';
