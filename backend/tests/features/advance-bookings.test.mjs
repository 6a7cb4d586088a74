// A tour's bookings: its viewers read them, its editors write them, anybody
// else neither reads nor changes one; a booking saved without status, rooms,
// passengers or source flag starts confirmed, one room, nobody, typed by hand.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';

import { anonClient, signedInUser, uid, joinByInvitation } from './support/backend.mjs';

let owner;
let editor;
let viewer;
let stranger;
let tourId;
let bookingId;

before(async () => {
  [owner, editor, viewer, stranger] = await Promise.all(
    ['bookings-owner', 'bookings-editor', 'bookings-viewer', 'bookings-stranger'].map((tag) => signedInUser(tag)));
  const artistId = uid('artist');
  tourId = uid('tour');
  assert.equal((await owner.client.from('artists').insert({ id: artistId, name: `Bookings ${artistId}`, owner_email: owner.email })).error, null);
  assert.equal((await owner.client.from('tours').insert({ id: tourId, name: 'Bookings tour', artist_id: artistId })).error, null);
  for (const [person, tour_role] of [[editor, 'editor'], [viewer, 'viewer']]) {
    await joinByInvitation(owner, person, 'tour_members', { id: uid('tm'), tour_id: tourId, tour_role });
  }
  bookingId = uid('booking');
  const { error } = await owner.client.from('advance_bookings').insert({
    id: bookingId, tour_id: tourId, booking_type: 'flight', booking_reference: 'ABC123', booking_date: '2026-07-05,2026-07-06',
    flight_number: 'BA304', departure_airport: 'LHR', arrival_airport: 'CDG',
  });
  assert.equal(error, null);
});

test('a booking saved without them starts confirmed, with one room, no passengers and not read by the assistant', async () => {
  const { data, error } = await owner.client.from('advance_bookings')
    .select('status,number_of_rooms,passengers,ai_parsed').eq('id', bookingId).single();
  assert.equal(error, null);
  assert.deepEqual(data, { status: 'confirmed', number_of_rooms: 1, passengers: [], ai_parsed: false });
});

const READERS = [
  ['owner', () => owner, true],
  ['editor', () => editor, true],
  ['viewer', () => viewer, true],
  ['stranger', () => stranger, false],
  ['anonymous', () => ({ client: anonClient() }), false],
];

for (const [name, who, reads] of READERS) {
  test(`the ${name} ${reads ? 'reads' : 'reads none of'} the tour's bookings`, async () => {
    const { data } = await who().client.from('advance_bookings').select('id,booking_reference').eq('tour_id', tourId);
    assert.deepEqual(data ?? [], reads ? [{ id: bookingId, booking_reference: 'ABC123' }] : []);
  });
}

const WRITERS = [
  ['editor', () => editor, true],
  ['viewer', () => viewer, false],
  ['stranger', () => stranger, false],
];

for (const [name, who, writes] of WRITERS) {
  test(`the ${name} ${writes ? 'creates, changes and deletes' : 'neither creates, changes nor deletes'} bookings`, async () => {
    const client = who().client;
    const id = uid('booking');
    const created = await client.from('advance_bookings').insert({ id, tour_id: tourId, booking_type: 'hotel', property_name: 'Hôtel Nord' });
    assert.equal(created.error === null, writes, created.error?.message);

    const changed = await client.from('advance_bookings').update({ notes: `changed by ${name}` }).eq('id', bookingId).select('id');
    assert.equal((changed.data ?? []).length, writes ? 1 : 0);
    const { data: stored } = await owner.client.from('advance_bookings').select('notes').eq('id', bookingId).single();
    assert.equal(stored.notes === `changed by ${name}`, writes);

    if (writes) {
      const removed = await client.from('advance_bookings').delete().eq('id', id).select('id');
      assert.deepEqual(removed.data, [{ id }]);
    } else {
      const removed = await client.from('advance_bookings').delete().eq('id', bookingId).select('id');
      assert.deepEqual(removed.data ?? [], []);
      const { data: kept } = await owner.client.from('advance_bookings').select('id').eq('id', bookingId);
      assert.equal(kept.length, 1);
    }
  });
}
