// The records an import writes from the reviewed extraction: schedule items, contacts, notes, the venue facts
// and the hotel as a stay of the day. Values read from a document are data, never markup: note text is escaped
// before it reaches a rich-text field, and the capacity becomes a whole number or nothing.
import type { ExtractedContact, ExtractedHotel, ExtractedNote, ExtractedScheduleItem, ExtractedVenueInfo } from './extraction';
import { hasContent } from './extraction';

type Row = Record<string, unknown>;

export const NOTE_SECTIONS = ['production', 'catering', 'green_room', 'stage', 'guest_tickets', 'general'] as const;

export const VENUE_INFO_FIELDS = ['address', 'phone', 'website', 'capacity', 'stage_dimensions', 'parking_info', 'wifi_info', 'loading_dock_info', 'power_info'] as const;
export const HOTEL_FIELDS = ['property_name', 'address', 'phone', 'booking_reference', 'notes'] as const;

export interface DayOfImport {
  tourId: string;
  dayId: string;
}

const textOf = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** A note's section as stored: one of the six sections, anything else "general". */
export function noteSection(section: unknown): string {
  const key = textOf(section).trim();
  return (NOTE_SECTIONS as readonly string[]).includes(key) ? key : 'general';
}

const HTML_ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (character) => HTML_ESCAPES[character]);
}

/** Plain text as rich text: escaped, each line a line of its own. */
export function richTextOfPlainText(text: string): string {
  return '<p>' + escapeHtml(text.trim()).replace(/\r\n?|\n/g, '<br>') + '</p>';
}

// The first number, with its thousands groups ("1,500", "2.000", "12 500"), else a plain run of digits.
const FIRST_NUMBER = /\d{1,3}(?:[,.'\u00a0 ]\d{3})+(?!\d)|\d+/;

/** A capacity as a whole number: thousands separators dropped, the first number taken; none gives null. */
export function parseCapacity(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? Math.round(value) : null;
  const match = FIRST_NUMBER.exec(textOf(value));
  if (!match) return null;
  const whole = Number(match[0].replace(/\D/g, ''));
  return Number.isSafeInteger(whole) ? whole : null;
}

/** The item's description, emptied when it only repeats the title. */
export function scheduleDescription(item: ExtractedScheduleItem): string {
  const description = textOf(item.description);
  return description.trim().toLowerCase() === textOf(item.title).trim().toLowerCase() ? '' : description;
}

export function scheduleItemRecord(item: ExtractedScheduleItem, day: DayOfImport): Row {
  return {
    tour_id: day.tourId,
    venue_id: day.dayId,
    title: textOf(item.title),
    start_time: textOf(item.start_time),
    end_time: item.end_time ? textOf(item.end_time) : null,
    description: scheduleDescription(item),
  };
}

export function contactRecord(contact: ExtractedContact, day: DayOfImport): Row {
  return { tour_id: day.tourId, venue_id: day.dayId, name: textOf(contact.name), role: textOf(contact.role), phone: textOf(contact.phone), email: textOf(contact.email) };
}

export function noteRecord(note: ExtractedNote, day: DayOfImport): Row | null {
  if (!hasContent(note.content)) return null;
  return { tour_id: day.tourId, venue_id: day.dayId, tour_date_id: day.dayId, section: noteSection(note.section), content: richTextOfPlainText(textOf(note.content)) };
}

/** The venue facts that have content, ready to write; capacity as a whole number (dropped when it has none). */
export function venueInfoChanges(info: ExtractedVenueInfo): Row {
  const changes: Row = {};
  for (const field of VENUE_INFO_FIELDS) {
    const value = info[field];
    if (!hasContent(value)) continue;
    if (field === 'capacity') {
      const capacity = parseCapacity(value);
      if (capacity !== null) changes.capacity = capacity;
    } else changes[field] = textOf(value).trim();
  }
  return changes;
}

/** The hotel as a new stay of the day, or null when no field has content. */
export function hotelStayRecord(hotel: ExtractedHotel, day: DayOfImport): Row | null {
  const fields: Row = {};
  for (const field of HOTEL_FIELDS) if (hasContent(hotel[field])) fields[field] = textOf(hotel[field]).trim();
  if (Object.keys(fields).length === 0) return null;
  return { tour_id: day.tourId, venue_id: day.dayId, ...fields };
}
