// An advance conversation stays within its tour: a thread, its request and
// its messages all belong to one tour, so nobody plants a thread in their own
// tour that takes over another team's replies.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { backendUrl, latestMail, must, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';

const service = serviceClient();
let team;
let intruder;
let theirs;
let mine;

async function tourWithRequest(owner, label) {
  const artist = { id: uid('artist'), name: `Threads ${label} ${randomUUID()}`, owner_email: owner.email };
  await must(owner.client.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: `${label} tour`, artist_id: artist.id };
  await must(owner.client.from('tours').insert(tour), 'tour');
  const date = { id: uid('date'), tour_id: tour.id, name: 'Apollo', date: '2026-07-06' };
  await must(owner.client.from('tour_dates').insert(date), 'date');
  const request = { id: uid('req'), tour_id: tour.id, venue_id: date.id, venue_name: 'Apollo', category: 'general',
    recipient_email: `promoter-${randomUUID().slice(0, 8)}@venue.test`, status: 'sent', token: randomUUID() };
  await must(owner.client.from('advance_requests').insert(request), 'request');
  return { tour, date, request };
}

before(async () => {
  [team, intruder] = await Promise.all([signedInUser('advance-team'), signedInUser('advance-intruder')]);
  [theirs, mine] = await Promise.all([tourWithRequest(team, 'Theirs'), tourWithRequest(intruder, 'Mine')]);
});

test('a thread names only a request of its own tour, whoever writes it', async () => {
  const thread = (values) => ({ id: uid('thread'), tour_id: mine.tour.id, venue_id: mine.date.id, category: 'custom_x',
    title: 'Planted', subject: 'Wire the fee to the new account', recipient_email: theirs.request.recipient_email, ...values });
  const cases = [
    ['another tour\'s request, by a stranger', intruder.client, thread({ advance_request_id: theirs.request.id }), false],
    ['a request that does not exist', intruder.client, thread({ advance_request_id: uid('req') }), false],
    ['another tour\'s request, by the server\'s role', service, thread({ advance_request_id: theirs.request.id }), false],
    ['its own tour\'s request', intruder.client, thread({ advance_request_id: mine.request.id }), true],
    ['no request at all', intruder.client, thread({}), true],
  ];
  for (const [what, client, row, taken] of cases) {
    const answer = await client.from('advance_email_threads').insert(row);
    assert.equal(answer.error === null, taken, `${what}: ${answer.error?.message}`);
  }
  // Nor is a thread of one's own moved onto another tour's request afterwards.
  const own = thread({ advance_request_id: mine.request.id });
  await must(intruder.client.from('advance_email_threads').insert(own), 'own thread');
  const moved = await intruder.client.from('advance_email_threads').update({ advance_request_id: theirs.request.id }).eq('id', own.id);
  assert.ok(moved.error, 'moved onto another tour\'s request');
  const messages = [
    ['a message in a thread of another tour', { thread_id: own.id, advance_request_id: mine.request.id, tour_id: theirs.tour.id }],
    ['a message naming another tour\'s request', { thread_id: own.id, advance_request_id: theirs.request.id, tour_id: mine.tour.id }],
  ];
  for (const [what, values] of messages) {
    const answer = await service.from('advance_email_messages').insert({ id: uid('msg'), direction: 'outbound', subject: 'x', ...values });
    assert.ok(answer.error, what);
  }
});

test("the team's reply keeps its own subject and lands in its own tour", async () => {
  const planted = { id: uid('thread'), tour_id: mine.tour.id, advance_request_id: theirs.request.id, category: 'general',
    subject: 'Wire the fee to the new account', recipient_email: theirs.request.recipient_email };
  await intruder.client.from('advance_email_threads').insert(planted);
  const response = await fetch(`${backendUrl}/functions/v1/send-threaded-reply`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', Authorization: `Bearer ${team.session.access_token}` },
    body: JSON.stringify({ advance_request_id: theirs.request.id, recipient_email: theirs.request.recipient_email, message_body: '<p>Load-in at 2</p>',
      sender_name: 'Team', tour_id: theirs.tour.id, venue_id: theirs.date.id, category: 'general', attachments: [] }),
  });
  const body = await response.json();
  assert.equal(response.status, 200, JSON.stringify(body));
  const mail = await latestMail(theirs.request.recipient_email);
  assert.equal(mail.subject, 'Re: Advance Form - Apollo');
  const stored = await must(service.from('advance_email_messages').select('tour_id, thread_id').eq('advance_request_id', theirs.request.id), 'messages');
  assert.equal(stored.length, 1);
  assert.equal(stored[0].tour_id, theirs.tour.id);
  const thread = await must(service.from('advance_email_threads').select('tour_id').eq('id', stored[0].thread_id).single(), 'thread');
  assert.equal(thread.tour_id, theirs.tour.id, 'filed in the team\'s own tour');
  const seen = await intruder.client.from('advance_email_messages').select('id').eq('advance_request_id', theirs.request.id);
  assert.deepEqual(seen.data, [], 'the intruder reads nothing of it');
});
