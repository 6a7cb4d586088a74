// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { broadcastOutcome, broadcastRequest } from './broadcastRequest';

describe('broadcastRequest', () => {
  it.each([
    ['', 'Paris Arena', 'Update · Paris Arena'],
    ['   ', 'Paris Arena', 'Update · Paris Arena'],
    ['', null, 'Tour update'],
    ['  Soundcheck moved back 30 mins ', 'Paris Arena', 'Soundcheck moved back 30 mins'],
  ])('message %j on day %j sends the body %j', (message, venueName, body) => {
    expect(broadcastRequest({ tourId: 't1', tourName: 'Summer', venueName }, message).body).toBe(body);
  });

  it('sends the tour, excludes the sender and routes a tap to the day', () => {
    expect(broadcastRequest({ tourId: 't1', tourName: '', venueId: 'd1', venueDate: '2025-06-14' }, 'Hi')).toEqual({
      tour_id: 't1',
      exclude_self: true,
      title: 'Tour update',
      body: 'Hi',
      data: { kind: 'broadcast', tour_id: 't1', venue_id: 'd1', venue_date: '2025-06-14' },
    });
  });
});

describe('broadcastOutcome', () => {
  it.each([
    [{ total: 0 }, { kind: 'info', text: 'No devices registered on this tour yet.' }],
    [{ total: 0, note: 'Nobody else is on this tour.' }, { kind: 'info', text: 'Nobody else is on this tour.' }],
    [null, { kind: 'info', text: 'No devices registered on this tour yet.' }],
    [{ total: 2 }, { kind: 'sent', text: 'Broadcast sent!' }],
  ])('%j', (answer, outcome) => {
    expect(broadcastOutcome(answer)).toEqual(outcome);
  });
});
