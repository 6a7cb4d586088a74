// What the assistant read from a promoter's document: the extraction's shape, the "has content" rule, the
// pruning of empty findings and the reading of the assistant's answer (text in a code fence, an object, or
// an error, which counts as nothing found).
import { stripCodeFences } from '../../backend/integrations/directAssistant';

export interface ExtractedScheduleItem {
  title?: string | null;
  start_time?: string | null;
  end_time?: string | null;
  description?: string | null;
}
export interface ExtractedContact {
  name?: string | null;
  role?: string | null;
  phone?: string | null;
  email?: string | null;
}
export interface ExtractedVenueInfo {
  address?: string | null;
  phone?: string | null;
  website?: string | null;
  capacity?: string | number | null;
  stage_dimensions?: string | null;
  parking_info?: string | null;
  wifi_info?: string | null;
  loading_dock_info?: string | null;
  power_info?: string | null;
}
export interface ExtractedHotel {
  property_name?: string | null;
  address?: string | null;
  phone?: string | null;
  booking_reference?: string | null;
  notes?: string | null;
}
export interface ExtractedNote {
  section?: string | null;
  content?: string | null;
}

export interface Extraction {
  schedule_items: ExtractedScheduleItem[];
  contacts: ExtractedContact[];
  notes: ExtractedNote[];
  venue_info: ExtractedVenueInfo | null;
  hotel_info: ExtractedHotel | null;
}

/** A text not blank after trimming, a finite number, a list or object holding such a value, any other true value. */
export function hasContent(value: unknown): boolean {
  if (typeof value === 'string') return value.trim() !== '';
  if (typeof value === 'number') return Number.isFinite(value);
  if (Array.isArray(value)) return value.some(hasContent);
  if (value && typeof value === 'object') return Object.values(value).some(hasContent);
  return !!value;
}

const listOf = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);
const objectOrNull = <T>(value: unknown): T | null => (value && typeof value === 'object' && !Array.isArray(value) && hasContent(value) ? (value as T) : null);

/** A plain text entry of the notes list counts as a general note. */
function noteOf(entry: unknown): ExtractedNote {
  if (typeof entry === 'string') return { section: 'general', content: entry };
  return (entry && typeof entry === 'object' ? entry : {}) as ExtractedNote;
}

/** Drops items without what identifies them, notes without content and empty venue or hotel information. */
export function pruneExtraction(raw: unknown): Extraction {
  const source = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  return {
    schedule_items: listOf<ExtractedScheduleItem>(source.schedule_items).filter((item) => item && (hasContent(item.title) || hasContent(item.start_time))),
    contacts: listOf<ExtractedContact>(source.contacts).filter((contact) => contact && (hasContent(contact.name) || hasContent(contact.email) || hasContent(contact.phone))),
    notes: listOf<unknown>(source.notes)
      .map(noteOf)
      .filter((note) => hasContent(note.content)),
    venue_info: objectOrNull<ExtractedVenueInfo>(source.venue_info),
    hotel_info: objectOrNull<ExtractedHotel>(source.hotel_info),
  };
}

/** Whether the review has anything to offer. */
export function hasFindings(extraction: Extraction): boolean {
  return extraction.schedule_items.length > 0 || extraction.contacts.length > 0 || extraction.notes.length > 0 || !!extraction.venue_info || !!extraction.hotel_info;
}

/**
 * The extraction in the assistant's answer: a `text` answer is parsed as JSON once its code fences are gone
 * (a parse failure is nothing found); an answer with `error` is nothing found; any other object is the
 * extraction itself.
 */
export function extractionOfAnswer(answer: unknown): Extraction {
  const record = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  if (typeof record.text === 'string') {
    try {
      return pruneExtraction(JSON.parse(stripCodeFences(record.text)));
    } catch (error) {
      console.warn('[AIDoc] The answer was not JSON:', error instanceof Error ? error.message : String(error));
      return pruneExtraction(null);
    }
  }
  if ('error' in record) return pruneExtraction(null);
  return pruneExtraction(record);
}
