import { describe, expect, it, vi } from 'vitest';
import { ANALYSIS_FAILED, BOOKING_EXTRACTION_PROMPT, NO_BOOKINGS_FOUND, bookingsFromAnswer, confirmationPath, readConfirmations, type ReadingPorts } from './bookingExtraction';

const SOURCE = { file_url: 'https://files.test/signed/itinerary.pdf', file_name: 'itinerary.pdf' };
const twoFlights = {
  booking_type: 'flight',
  bookings: [
    { booking_reference: 'XK9P2', flight_number: 'BA304', departure_airport: 'LHR', arrival_airport: 'CDG', departure_time: '08:15', booking_date: '2026-07-05', passengers: [{ name: 'Ana Bell', email: null }] },
    { booking_reference: 'XK9P2', flight_number: 'AF1681', departure_airport: 'CDG', arrival_airport: 'BCN', departure_time: '17:40', booking_date: '2026-07-08', passengers: [{ name: 'Ana Bell' }, { name: '  ' }] },
  ],
};

function ports(answers: Record<string, () => unknown>, store: ReadingPorts['store'] = async () => 'https://files.test/signed'): ReadingPorts {
  return {
    store,
    encode: async (file) => ({ base64: btoa(file.name), media_type: file.type || 'application/pdf' }),
    ask: async (body) => answers[atob(body.inline_image?.base64 ?? '')](),
    now: () => 1751700000000,
  };
}
const file = (name: string, type = 'application/pdf') => new File(['%PDF'], name, { type });
const reply = (value: unknown) => () => ({ text: '```json\n' + JSON.stringify(value) + '\n```' });

describe('reading bookings from an answer', () => {
  it('makes one booking per extracted booking with the defaults of a missing field', () => {
    const bookings = bookingsFromAnswer(twoFlights, SOURCE);
    expect(bookings.map((x) => [x.booking_type, x.flight_number, x.booking_date, x.passengers, x.number_of_rooms, x.transport_type, x.file_name])).toEqual([
      ['flight', 'BA304', '2026-07-05', [{ name: 'Ana Bell', email: '' }], 1, 'transfer', 'itinerary.pdf'],
      ['flight', 'AF1681', '2026-07-08', [{ name: 'Ana Bell', email: '' }], 1, 'transfer', 'itinerary.pdf'],
    ]);
    expect(bookings[0].property_name).toBe('');
  });

  it.each([
    [{ bookings: [{ booking_type: 'hotel', check_in_date: '2026-07-05', number_of_rooms: 3 }] }, { booking_type: 'hotel', booking_date: '2026-07-05', number_of_rooms: 3 }],
    [{ booking_type: 'transport', bookings: [{ booking_type: 'hotel', transport_type: 'ferry', number_of_rooms: 'two' }] }, { booking_type: 'transport', transport_type: 'ferry', number_of_rooms: 1 }],
    [{ bookings: [{}] }, { booking_type: 'flight', booking_date: '', passengers: [] }],
  ])('the answer %o gives %o', (answer, expected) => expect(bookingsFromAnswer(answer, SOURCE)[0]).toMatchObject(expected));

  it.each([[{}], [{ bookings: [] }], [null], [{ bookings: 'none' }]])('%o holds no bookings', (answer) =>
    expect(() => bookingsFromAnswer(answer, SOURCE)).toThrow(NO_BOOKINGS_FOUND));
});

describe('reading dropped confirmations', () => {
  it('reads each file, collects each failure under its file name, and keeps reading after a storage failure', async () => {
    const progress: string[] = [];
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const outcome = await readConfirmations(
      [file('flights.pdf'), file('empty.pdf'), file('refused.pdf'), file('prose.pdf')],
      ports(
        {
          'flights.pdf': reply(twoFlights),
          'empty.pdf': reply({ booking_type: 'flight', bookings: [] }),
          'refused.pdf': () => {
            throw new Error('AI service returned HTTP 502');
          },
          'prose.pdf': () => ({ text: 'I could not read this.' }),
        },
        async (path) => {
          if (path.endsWith('flights.pdf')) throw new Error('bucket full');
          return 'https://files.test/signed';
        },
      ),
      (text) => progress.push(text),
    );
    warn.mockRestore();
    expect(outcome.bookings.map((x) => [x.flight_number, x.file_url])).toEqual([['BA304', ''], ['AF1681', '']]);
    expect(outcome.failures[0]).toBe('empty.pdf: ' + NO_BOOKINGS_FOUND);
    expect(outcome.failures[1]).toBe('refused.pdf: ' + ANALYSIS_FAILED);
    expect(outcome.failures[2]).toMatch(/^prose\.pdf: /);
    expect(progress).toEqual(['Processing 1 of 4...', 'Processing 2 of 4...', 'Processing 3 of 4...', 'Processing 4 of 4...']);
  });

  it('says it is analysing when only one file was dropped', async () => {
    const progress: string[] = [];
    await readConfirmations([file('flights.pdf')], ports({ 'flights.pdf': reply(twoFlights) }), (text) => progress.push(text));
    expect(progress).toEqual(['Analysing booking confirmation...']);
  });

  it.each([
    ['Flug Bestätigung (1).pdf', 'booking-docs/1751700000000-r4nd0m-Flug_Best_tigung__1_.pdf'],
    ['../../etc/passwd', 'booking-docs/1751700000000-r4nd0m-.._.._etc_passwd'],
  ])('%s is stored as %s', (name, path) => expect(confirmationPath(name, 1751700000000, 'r4nd0m')).toBe(path));

  it('asks for JSON only, with the grouping rules', () => {
    expect(BOOKING_EXTRACTION_PROMPT).toMatch(/ONLY a JSON object/);
    expect(BOOKING_EXTRACTION_PROMPT).toMatch(/share the flight number, the departure airport, the departure time and the booking date/);
  });
});
