// The match rule: which directory record a show date stands for. A place id wins; otherwise the city keys
// must be equal and one side's name words must hold all of the other's (city words and stop words left out).
import type { CanonicalVenue, ShowDateKey } from './venueRecord';

export const STOP_WORDS = new Set(['the', 'a', 'an', 'le', 'la', 'el', 'il', 'of', 'and', 'at', 'on', 'in']);

/** Lower-cased words of a text: other characters are blanks, stop words dropped. */
export function tokens(text: string | null | undefined): string[] {
  return (text ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9\s]+/g, ' ')
    .split(/\s+/)
    .filter((word) => word !== '' && !STOP_WORDS.has(word));
}

/** A city as a key: lower-cased letters and digits only. */
export function cityKey(text: string | null | undefined): string {
  return (text ?? '').toLowerCase().replace(/[^a-z0-9]/g, '');
}

const without = (words: string[], drop: Set<string>) => words.filter((word) => !drop.has(word));
const containsAll = (words: string[], wanted: string[]) => wanted.every((word) => words.includes(word));

/** The first record (in the given order) that the name-and-city rule matches, or null. */
export function pickByNameAndCity(showDate: ShowDateKey, records: readonly CanonicalVenue[]): CanonicalVenue | null {
  if (!showDate.name || !showDate.city) return null;
  const country = showDate.country || null;
  const candidates = country ? records.filter((record) => record.country === country) : records;
  const key = cityKey(showDate.city);
  const cityWords = new Set(tokens(showDate.city));
  const nameWords = without(tokens(showDate.name), cityWords);
  if (nameWords.length === 0) return null;
  return (
    candidates.find((record) => {
      if (cityKey(record.city) !== key) return false;
      const ownWords = without(tokens(record.name), cityWords);
      return ownWords.length > 0 && (containsAll(ownWords, nameWords) || containsAll(nameWords, ownWords));
    }) ?? null
  );
}

/** Where the match reads directory records (the local store, offline first). */
export interface DirectoryReader {
  byPlaceId(placeId: string): Promise<CanonicalVenue[]>;
  all(): Promise<CanonicalVenue[]>;
}

/** The matched record of a show date, or null; a failed read is no match. */
export async function matchCanonicalVenue(showDate: ShowDateKey, reader: DirectoryReader): Promise<CanonicalVenue | null> {
  try {
    if (showDate.google_place_id) {
      const [byPlace] = await reader.byPlaceId(showDate.google_place_id);
      if (byPlace) return byPlace;
    }
    if (!showDate.name || !showDate.city) return null;
    return pickByNameAndCity(showDate, await reader.all());
  } catch (error) {
    console.warn('[canonical-match] read failed:', error);
    return null;
  }
}
