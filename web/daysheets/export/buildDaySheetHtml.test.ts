import { describe, expect, it } from 'vitest';
import { ALL_SECTIONS, buildDaySheetHtml, type DaySheetInput } from './buildDaySheetHtml';

const base: DaySheetInput = {
  ...ALL_SECTIONS,
  tour: { name: 'Summer Run', artist_name: 'The Lanterns' },
  venue: { name: 'Town Hall', date: '2025-06-14', city: 'Leeds', country: 'United Kingdom', day_type: 'show_day' },
  artist: null,
  scheduleItems: [],
  notes: [],
  contacts: [],
  accommodations: [],
  travelInfo: [],
  guests: [],
  venueDetails: [],
  productSiteUrl: 'https://tourvane.example',
};

const sheet = (changes: Partial<DaySheetInput>) => buildDaySheetHtml({ ...base, ...changes });
const bodyText = (html: string) => new DOMParser().parseFromString(html, 'text/html').body.textContent ?? '';

describe('buildDaySheetHtml', () => {
  it.each<[string, Partial<DaySheetInput>, string[], string[]]>([
    [
      'schedule: only items for everyone, even for an admin',
      {
        scheduleItems: [
          { title: 'Doors', start_time: '19:00:00', visibility_mode: 'everyone' },
          { title: 'Secret soundcheck', start_time: '15:00', visibility_mode: 'selected_users', visible_user_ids: ['u1'] },
        ],
      },
      ['Schedule', '19:00', 'Doors', 'Show day'],
      ['Secret soundcheck', '19:00:00'],
    ],
    [
      "a travel day's schedule is titled for a travel day",
      { venue: { name: 'Łódź → 東京', date: '2027-01-15', day_type: 'travel_day' }, scheduleItems: [{ title: 'Flight LO79', start_time: '10:05' }] },
      ['Travel day', 'Flight LO79'],
      ['Show day'],
    ],
    ['guest list: pending only prints no section', { guests: [{ guest_name: 'Pat', status: 'pending', plus_ones: 0 }] }, [], ['Guest List', 'Pat']],
    ['guest list: plus-ones and pass type', { guests: [{ guest_name: 'Ann', status: 'confirmed', plus_ones: 2, pass_type: 'all_access' }] }, ['Guest List', 'Ann (+2)', 'All Access'], []],
    [
      'stay dates as stored',
      { accommodations: [{ property_name: 'Grand', check_in_date: '2025-03-10', check_out_date: '2025-03-12' }] },
      ['Accommodation', 'Grand', 'Check-in: 2025-03-10 · Out: 2025-03-12'],
      [],
    ],
    ['a stay with one date', { accommodations: [{ property_name: 'Inn', check_in_date: '2025-03-10' }] }, ['Check-in: 2025-03-10 · Out: N/A'], []],
    [
      'a leg departing the day before',
      { travelInfo: [{ travel_type: 'flight', flight_number: 'LH123', origin_name: 'BER', destination_name: 'LHR', departure_time: '22:15', departure_timezone: 'CET', departure_date_offset: 'day_before' }] },
      ['Travel', 'Flight: LH123', 'BER → LHR', 'Depart: 22:15 CET (day before)'],
      [],
    ],
    ['a car leg is titled Car', { travelInfo: [{ travel_type: 'car', departure_time: '09:00', departure_date_offset: 'day_of' }] }, ['Car', 'Depart: 09:00'], ['Drive', '(day of)']],
    ['venue capacity with separators', { venueDetails: [{ phone: '123', capacity: 1500 }] }, ['Venue Info', 'Phone', '123', 'Capacity', '1,500'], []],
    ['contacts with role', { contacts: [{ name: 'Sam', role: 'Promoter', phone: '+44 1', email: 's@x.test' }] }, ['Key Contacts', 'Sam (Promoter)', '+44 1', 's@x.test'], []],
    ['switched-off sections are left out', { include_contacts: false, contacts: [{ name: 'Sam' }] }, [], ['Key Contacts', 'Sam']],
  ])('%s', (_label, changes, present, absent) => {
    const text = bodyText(sheet(changes));
    for (const expected of present) expect(text).toContain(expected);
    for (const unexpected of absent) expect(text).not.toContain(unexpected);
  });

  it('orders schedule groups by offset with a separator each', () => {
    const text = bodyText(
      sheet({
        scheduleItems: [
          { title: 'Headline', start_time: '21:00', date_offset: 'day_of' },
          { title: 'Load out', start_time: '01:00', date_offset: 'day_after' },
          { title: 'Arrive', start_time: '18:00', date_offset: 'day_before' },
          { title: 'Doors', start_time: '19:00' },
        ],
      }),
    );
    const order = ['Day before', 'Arrive', 'Show day', 'Doors', 'Headline', 'Day after', 'Load out'].map((word) => text.indexOf(word));
    expect(order).toEqual([...order].sort((a, b) => a - b));
    expect(order.every((position) => position >= 0)).toBe(true);
  });

  it('sanitises note markup: no handler, script or unsafe link survives', () => {
    const html = sheet({ notes: [{ section: 'green_room', content: '<img src=x onerror=alert(1)><p onclick="x()">Hi<script>bad()</script></p><svg onload=alert(2)></svg><a href="javascript:alert(3)">l</a>' }] });
    const body = html.slice(html.indexOf('<body>'));
    expect(bodyText(html)).toContain('GREEN ROOM');
    expect(bodyText(html)).toContain('Hi');
    expect(body).not.toMatch(/onerror|onclick|onload|<script|javascript:|bad\(\)/i);
  });

  it('escapes plain values', () => {
    const html = sheet({ venue: { ...base.venue, name: '<b>' }, contacts: [{ name: '"Q" & A\'s' }] });
    expect(html).toContain('&lt;b&gt;');
    expect(html).not.toContain('<b>');
    expect(html).toContain('&quot;Q&quot; &amp; A&#39;s');
  });

  it('titles the document and links the footer to the product site', () => {
    const html = sheet({});
    const document = new DOMParser().parseFromString(html, 'text/html');
    expect(document.title).toBe('Town Hall — Sat, 14 Jun 2025 — Tourvane');
    expect(document.querySelector('.footer a')?.getAttribute('href')).toBe('https://tourvane.example');
    expect(document.querySelector('.footer')?.textContent).toBe('Powered by Tourvane');
    expect(bodyText(sheet({ venue: { ...base.venue, name: '' } }))).toContain('Summer Run');
  });
});
