// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { documentScheduleItem, readTravelDocumentAnswer } from './travelDocument';

const rules = {
  isZone: (abbreviation: string) => ['GMT', 'BST', 'AST', 'ACST'].includes(abbreviation),
  titleDuration: (title: string) => (title.includes('LHR → JFK') ? 480 : null),
};
const context = { tourId: 'tour', venueId: 'day', legType: 'other' };

describe('travel document entries', () => {
  it('reads the entries and remaining details of an answer, also as JSON text, and none of anything else', () => {
    const answer = { schedule_items: [{ title: 'a' }, 'junk', { title: 'b' }], remaining_details: 'Paid by card' };
    expect(readTravelDocumentAnswer(answer)).toEqual({ items: [{ title: 'a' }, { title: 'b' }], remainingDetails: 'Paid by card' });
    expect(readTravelDocumentAnswer(JSON.stringify(answer)).items).toHaveLength(2);
    expect(readTravelDocumentAnswer('not json')).toEqual({ items: [], remainingDetails: '' });
  });

  it.each([
    [{ title: 'Flight: LHR → JFK', start_time: '10:00', end_time: '13:00' }, 480],
    [{ title: 'Flight: LHR → JFK', start_time: '10:00', end_time: '13:00', estimated_duration_minutes: 465 }, 465],
    [{ title: 'Flight: LHR → JFK', start_time: '10:00', end_time: '13:00', estimated_duration_minutes: 0 }, 480],
    [{ title: 'Flight: LHR → JFK', start_time: '10:00', end_time: '13:00', item_type: 'general' }, null],
    [{ title: 'Train: London → Paris', start_time: '08:01', end_time: '11:17' }, null],
  ])('gives %j a duration of %j', (entry, minutes) => {
    expect(documentScheduleItem(entry, context, rules).estimated_duration_minutes).toBe(minutes);
  });

  it('keeps only known zone abbreviations and defaults the type to travel', () => {
    const item = documentScheduleItem({ title: 'Flight: DOH → ADL', start_time: '20:10', end_time: '17:25', departure_timezone: 'AST', arrival_timezone: 'Adelaide', description: 'Seat 14A' }, context, rules);
    expect(item).toEqual({
      tour_id: 'tour',
      venue_id: 'day',
      title: 'Flight: DOH → ADL',
      start_time: '20:10',
      end_time: '17:25',
      description: 'Seat 14A',
      item_type: 'travel',
      departure_timezone: 'AST',
      arrival_timezone: null,
      estimated_duration_minutes: null,
    });
  });
});
