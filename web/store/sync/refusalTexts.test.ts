// @vitest-environment node
// The backend's refusals as the user reads them: one case per kind of refusal, with the message the backend
// (PostgreSQL through the server) gives for it.
import { describe, expect, it } from 'vitest';
import { recordLabel, recordTitle, refusalWords } from './refusalTexts';

describe('refusalWords', () => {
  it.each([
    [
      'a taken artist name',
      'artists',
      { name: 'Night Owls' },
      'duplicate key value violates unique constraint "artists_name_unique_idx"',
      { kind: 'taken', reason: 'An artist named "Night Owls" already exists', fix: 'Rename the artist to send it, or discard it.' },
    ],
    ['a member already on the tour', 'tour_members', {}, 'duplicate key value violates unique constraint "tour_members_tour_user_key"', { kind: 'taken', reason: 'This person is already a member of the tour' }],
    ['another unique value', 'venues', { name: 'Apollo' }, 'duplicate key value violates unique constraint "venues_google_place_id_key"', { reason: 'Another venue with the same details already exists' }],
    [
      'an empty required field',
      'tour_members',
      {},
      'null value in column "tour_role" of relation "tour_members" violates not-null constraint',
      { kind: 'missing', reason: 'A required field is empty: tour role', fix: 'Fill it in to send it again, or discard it.' },
    ],
    [
      'a parent deleted elsewhere',
      'tour_dates',
      { date: '2027-07-01' },
      'insert or update on table "tour_dates" violates foreign key constraint "tour_dates_tour_id_fkey"',
      { kind: 'parent-gone', reason: 'Its tour is no longer on the server (deleted on another device)', fix: 'Discard it.' },
    ],
    ['a value out of its list', 'tour_members', {}, 'new row for relation "tour_members" violates check constraint "tour_members_tour_role_check"', { kind: 'invalid', reason: 'A value the server does not accept: tour role' }],
    ['a row rule', 'tours', { name: 'Spring' }, 'new row violates row-level security policy for table "tours"', { kind: 'not-allowed', reason: 'You are not allowed to save this tour here' }],
    ['a record deleted since it was made', 'tours', {}, 'record tours/t1 was deleted', { kind: 'deleted', reason: 'It was deleted on the server and is not made again' }],
    [
      'fields the server has no column for',
      'tours',
      {},
      'The server has no column "mood" in tours; kept on this device only, not synced',
      { kind: 'other', reason: 'The server has no column "mood" in tours' },
    ],
    ['anything else', 'tours', {}, 'Internal server error', { kind: 'other', reason: 'The server did not take it: Internal server error' }],
  ])('%s', (_name, table, record, message, expected) => {
    expect(refusalWords(table, record, message)).toMatchObject(expected);
  });
});

describe('recordLabel', () => {
  it.each([
    ['artists', { name: ' Night Owls ' }, 'artist "Night Owls"'],
    ['tour_dates', { date: '2027-07-01' }, 'show date Jul 1, 2027'],
    ['artist_members', {}, 'an artist membership'],
    ['guest_list_entries', { name: 'Ann' }, 'guest list entry "Ann"'],
    ['tours', null, 'a tour'],
  ])('%s %j', (table, record, label) => {
    expect(recordLabel(table, record)).toBe(label);
  });

  it('begins a line with a capital', () => {
    expect(recordTitle('tours', { name: 'Spring' })).toBe('Tour "Spring"');
  });
});
