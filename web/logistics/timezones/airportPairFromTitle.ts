// The two airports a title names ("Flight: LHR → JFK"), for durations of items that carry no zones.
import { AIRPORT_UTC_OFFSETS } from './tables/airportOffsets';

export interface AirportPair {
  dep: string;
  arr: string;
}

// Two whole-word codes in capitals around one separator; "->" is tried before "-".
const PAIR = /\b([A-Z]{3})\b\s*(?:→|->|to|–|-)\s*\b([A-Z]{3})\b/;

/** The first code pair of the title when both codes are known airports, else null; lower-case codes do not count. */
export function airportPairFromTitle(title: string | null | undefined): AirportPair | null {
  const match = title ? PAIR.exec(title) : null;
  if (!match) return null;
  const [, dep, arr] = match;
  if (!AIRPORT_UTC_OFFSETS.has(dep) || !AIRPORT_UTC_OFFSETS.has(arr)) return null;
  return { dep, arr };
}
