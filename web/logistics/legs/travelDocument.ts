// Reading a travel document (e-ticket, itinerary): the assistant lists its legs, each becomes a travel item of
// the day's schedule, and what is left of the document goes into the leg's details.

export const TRAVEL_DOCUMENT_PROMPT = [
  'Read this e-ticket or travel itinerary and list every flight or transport leg in it.',
  'Give one entry per leg, also for journeys with several legs (for "LGW → DOH → ADL" give "LGW → DOH" and "DOH → ADL").',
  'For each leg give:',
  '- title: the mode and the two ends, e.g. "Flight: LGW → DOH" or "Train: London → Paris";',
  '- start_time: the departure time as HH:MM on a 24-hour clock, in the departure time zone;',
  '- end_time: the arrival time as HH:MM on a 24-hour clock, in the arrival time zone;',
  '- item_type: "travel";',
  '- estimated_duration_minutes: only when the document states the duration of that leg, else null. Never work it out from the two times: they are in different time zones;',
  '- departure_timezone and arrival_timezone: the time-zone abbreviation in force at each end on the date of travel, e.g. "GMT" or "BST" for London, "AST" for Doha, "ACST" for Adelaide;',
  '- description: terminal, gate, baggage, seat and ticket numbers of that leg.',
  'Put everything that concerns the whole document (payment, fare, passenger names) into remaining_details.',
].join('\n');

const textOrNull = { type: ['string', 'null'] };

export const TRAVEL_DOCUMENT_SCHEMA = {
  type: 'object',
  properties: {
    schedule_items: {
      type: 'array',
      items: {
        type: 'object',
        properties: {
          title: { type: 'string' },
          start_time: { type: 'string' },
          end_time: { type: 'string' },
          description: { type: 'string' },
          item_type: { type: 'string' },
          estimated_duration_minutes: { type: ['integer', 'null'] },
          departure_timezone: textOrNull,
          arrival_timezone: textOrNull,
        },
      },
    },
    remaining_details: { type: 'string' },
  },
};

export interface DocumentLeg {
  title?: unknown;
  start_time?: unknown;
  end_time?: unknown;
  description?: unknown;
  item_type?: unknown;
  estimated_duration_minutes?: unknown;
  departure_timezone?: unknown;
  arrival_timezone?: unknown;
}

export interface TravelDocumentReading {
  items: DocumentLeg[];
  remainingDetails: string;
}

/** The assistant's answer as entries and remaining details; anything else reads as none. */
export function readTravelDocumentAnswer(answer: unknown): TravelDocumentReading {
  const value = typeof answer === 'string' ? safeJson(answer) : answer;
  const object = value && typeof value === 'object' ? (value as Record<string, unknown>) : {};
  const items = Array.isArray(object.schedule_items) ? object.schedule_items.filter((item): item is DocumentLeg => !!item && typeof item === 'object') : [];
  return { items, remainingDetails: typeof object.remaining_details === 'string' ? object.remaining_details : '' };
}

function safeJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

export interface DocumentItemRules {
  isZone(abbreviation: string): boolean;
  /** Minutes of a journey between the airports named in a title, arrival on the same day; null when unknown. */
  titleDuration(title: string, departure: string, arrival: string): number | null;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** The schedule item an entry becomes (not linked to a leg). */
export function documentScheduleItem(
  entry: DocumentLeg,
  context: { tourId: string; venueId: string; legType: string },
  rules: DocumentItemRules,
): Record<string, unknown> {
  const title = text(entry.title);
  const start = text(entry.start_time);
  const end = text(entry.end_time);
  const itemType = text(entry.item_type) || 'travel';
  const zone = (value: unknown) => (typeof value === 'string' && rules.isZone(value) ? value : null);
  const stated = entry.estimated_duration_minutes;
  let duration: number | null = typeof stated === 'number' && stated > 0 ? Math.round(stated) : null;
  if (duration === null && (itemType === 'travel' || context.legType === 'flight') && start && end) {
    duration = rules.titleDuration(title, start, end);
  }
  return {
    tour_id: context.tourId,
    venue_id: context.venueId,
    title,
    start_time: start || null,
    end_time: end || null,
    description: text(entry.description),
    item_type: itemType,
    departure_timezone: zone(entry.departure_timezone),
    arrival_timezone: zone(entry.arrival_timezone),
    estimated_duration_minutes: duration,
  };
}
