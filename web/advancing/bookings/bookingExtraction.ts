// Reading bookings out of a dropped confirmation: the file is stored, sent to the assistant with the
// extraction prompt, and every booking of the answer becomes a new booking filed under its date.
import type { DirectAssistantBody, InlineDocument } from '../../backend/integrations/directAssistant';
import { parseAssistantText } from '../../backend/integrations/directAssistant';
import { storedFileName, unguessablePart } from '../../store/files/storedFileName';
import type { AdvanceBooking, Passenger } from './bookingRecord';

export const BOOKING_EXTRACTION_PROMPT = `You are reading a travel or accommodation booking confirmation (flight, hotel or ground transport).
Return ONLY a JSON object, with no Markdown and no explanation, of this form:
{
  "booking_type": "flight" | "hotel" | "transport",
  "bookings": [
    {
      "booking_reference": string,
      "passengers": [{ "name": string, "email": string }],
      "airline_name": string,
      "flight_number": string,
      "departure_airport": string (3-letter IATA code),
      "arrival_airport": string (3-letter IATA code),
      "departure_time": "HH:MM" (24-hour),
      "arrival_time": "HH:MM" (24-hour),
      "departure_timezone": string (abbreviation, e.g. GMT, CET),
      "arrival_timezone": string (abbreviation),
      "baggage_allowance": string,
      "booking_date": "YYYY-MM-DD" (the travel date, or the check-in date for hotels),
      "property_name": string,
      "hotel_address": string,
      "hotel_phone": string,
      "check_in_date": "YYYY-MM-DD",
      "check_out_date": "YYYY-MM-DD",
      "number_of_rooms": number,
      "room_type": string,
      "transport_type": "car_hire" | "train" | "transfer" | "bus" | "ferry",
      "transport_provider": string,
      "pickup_location": string,
      "dropoff_location": string,
      "pickup_time": "HH:MM",
      "dropoff_time": "HH:MM",
      "vehicle_details": string,
      "notes": string
    }
  ]
}
Fields that do not apply to a booking's type are null or empty.

Grouping rules:
- A document often holds many bookings. Make a separate booking for each unique combination of flight, route, time and date.
- Two rows belong to the same booking only when they share the flight number, the departure airport, the departure time and the booking date.
- Never merge passengers on different flights, different airports or different dates; each booking lists only the passengers of that row or flight.
- Read tabular itineraries row by row.
- Put per-passenger details (baggage, dietary notes, cost, hold bags) in that booking's notes, for example: "Jane Smith: vegetarian meal, 1 x 23kg hold bag".
- A date header applies to every flight below it until the next date header.

General rules:
- Extract all passenger names.
- Use 24-hour "HH:MM" times and "YYYY-MM-DD" dates.
- Let booking_type reflect the document's primary type.
- When several bookings share one booking reference, repeat it in each booking.
- Use IATA airport codes where possible.`;

export const ANALYSIS_FAILED = 'AI analysis failed';
export const NO_BOOKINGS_FOUND = 'No bookings found in document';
export const EXTRACTED_TEXT = 'Bookings extracted successfully!';

/** The storage path of a confirmation: every character outside A-Z, a-z, 0-9, ".", "_" and "-" becomes "_". */
export function confirmationPath(fileName: string, nowMs = Date.now(), random = unguessablePart()): string {
  return storedFileName('booking-docs/', fileName.replace(/[^A-Za-z0-9._-]/g, '_'), nowMs, random);
}


const TEXT_FIELDS = [
  'booking_reference', 'airline_name', 'flight_number', 'departure_airport', 'arrival_airport', 'departure_time', 'arrival_time',
  'departure_timezone', 'arrival_timezone', 'baggage_allowance', 'property_name', 'hotel_address', 'hotel_phone', 'hotel_website',
  'check_in_date', 'check_out_date', 'room_type', 'transport_provider', 'pickup_location', 'dropoff_location', 'pickup_time',
  'dropoff_time', 'vehicle_details', 'notes',
] as const;

type Answer = Record<string, unknown>;
const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

function passengersFrom(value: unknown): Passenger[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((p): p is Answer => typeof p === 'object' && p !== null)
    .map((p) => ({ name: text(p.name).trim(), email: text(p.email).trim() }))
    .filter((p) => p.name !== '');
}

function roomsFrom(value: unknown): number {
  const rooms = typeof value === 'number' ? value : Number.parseInt(text(value), 10);
  return Number.isInteger(rooms) && rooms > 0 ? rooms : 1;
}

export type ExtractedBooking = Omit<AdvanceBooking, 'id' | 'tour_id'>;

/** The bookings of one parsed answer, with the source file they came from; none found is a failure. */
export function bookingsFromAnswer(answer: unknown, source: { file_url: string; file_name: string }): ExtractedBooking[] {
  const record = (typeof answer === 'object' && answer !== null ? answer : {}) as Answer;
  const list = Array.isArray(record.bookings) ? record.bookings.filter((b): b is Answer => typeof b === 'object' && b !== null) : [];
  if (list.length === 0) throw new Error(NO_BOOKINGS_FOUND);
  return list.map((booking) => {
    const fields: ExtractedBooking = { booking_type: text(record.booking_type) || text(booking.booking_type) || 'flight' };
    for (const field of TEXT_FIELDS) fields[field] = text(booking[field]);
    return {
      ...fields,
      booking_date: text(booking.booking_date) || text(booking.check_in_date),
      passengers: passengersFrom(booking.passengers),
      number_of_rooms: roomsFrom(booking.number_of_rooms),
      transport_type: text(booking.transport_type) || 'transfer',
      file_url: source.file_url,
      file_name: source.file_name,
    };
  });
}

/** What reading a confirmation needs from outside. */
export interface ReadingPorts {
  /** Stores the file under the path and answers a signed link to it (empty when there is none). */
  store(path: string, file: File): Promise<string>;
  encode(file: File): Promise<InlineDocument>;
  /** The assistant's answer body; throws on a reply that is not a success. */
  ask(body: DirectAssistantBody): Promise<unknown>;
  now?: () => number;
}

/** Reads one confirmation into bookings. A storage failure is only logged; the reading goes on. */
export async function readConfirmation(file: File, ports: ReadingPorts): Promise<ExtractedBooking[]> {
  let fileUrl = '';
  try {
    fileUrl = await ports.store(confirmationPath(file.name, ports.now?.() ?? Date.now()), file);
  } catch (error) {
    console.warn('[bookings] storing ' + file.name + ' failed:', error instanceof Error ? error.message : String(error));
  }
  const inline = await ports.encode(file);
  let answer: unknown;
  try {
    answer = await ports.ask({ prompt: BOOKING_EXTRACTION_PROMPT, inline_image: inline });
  } catch (error) {
    console.warn('[bookings] the assistant refused ' + file.name + ':', error instanceof Error ? error.message : String(error));
    throw new Error(ANALYSIS_FAILED, { cause: error });
  }
  const replyText = (answer as { text?: unknown } | null)?.text;
  if (typeof replyText !== 'string') throw new Error(ANALYSIS_FAILED);
  return bookingsFromAnswer(parseAssistantText(replyText), { file_url: fileUrl, file_name: file.name });
}

export interface ReadingOutcome {
  bookings: ExtractedBooking[];
  /** One entry per file that failed: the file name, ": " and the message. */
  failures: string[];
}

/** Reads the files one after another, telling which one is being read. */
export async function readConfirmations(
  files: readonly File[],
  ports: ReadingPorts,
  progress: (text: string) => void = () => undefined,
): Promise<ReadingOutcome> {
  const outcome: ReadingOutcome = { bookings: [], failures: [] };
  for (const [index, file] of files.entries()) {
    progress(files.length > 1 ? 'Processing ' + (index + 1) + ' of ' + files.length + '...' : 'Analysing booking confirmation...');
    try {
      outcome.bookings.push(...(await readConfirmation(file, ports)));
    } catch (error) {
      outcome.failures.push(file.name + ': ' + (error instanceof Error ? error.message : String(error)));
    }
  }
  return outcome;
}
