// Offsets in hours from the fixed tables: zone abbreviations (any case) and airport codes (any case).
import { AIRPORT_UTC_OFFSETS } from './tables/airportOffsets';
import { ZONE_ABBREVIATION_OFFSETS } from './tables/zoneAbbreviationOffsets';

function lookUp(table: ReadonlyMap<string, number>, key: string | null | undefined): number | null {
  if (!key) return null;
  return table.get(key.trim().toUpperCase()) ?? null;
}

/** The offset of an abbreviation of the offset table ("cet" → 1), or null for a missing or unknown one. */
export function abbreviationOffsetHours(abbreviation: string | null | undefined): number | null {
  return lookUp(ZONE_ABBREVIATION_OFFSETS, abbreviation);
}

/** The standard-time offset of an airport code ("lhr" → 0), or null for a missing or unknown code. */
export function airportOffsetHours(code: string | null | undefined): number | null {
  return lookUp(AIRPORT_UTC_OFFSETS, code);
}

/** Whether a text is one of the abbreviations a leg may carry (exactly, as listed): automatic answers are checked with it. */
export function isZoneAbbreviation(text: unknown): text is string {
  return typeof text === 'string' && ZONE_ABBREVIATION_OFFSETS.has(text);
}
