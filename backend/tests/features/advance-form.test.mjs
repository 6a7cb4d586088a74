// The public advance form: a promoter with a request's token opens and
// answers it through procedures; anonymous callers reach no advance table.
// The tour's team reads requests and responses; nobody else does.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { anonClient, must, serviceClient, signedInUser, uid } from './support/backend.mjs';

const options = { timeout: 120000 };
let t;

before(async () => {
  const service = serviceClient();
  const [owner, stranger] = await Promise.all([signedInUser('advance-owner'), signedInUser('advance-stranger')]);
  const artist = { id: uid('artist'), name: `Advance Band ${randomUUID()}`, owner_email: owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: 'Advance tour', artist_id: artist.id, artist_name: artist.name };
  const otherTour = { id: uid('tour'), name: 'Other tour', artist_id: artist.id, artist_name: artist.name };
  await must(service.from('tours').insert([tour, otherTour]), 'tours');
  const date = { id: uid('date'), tour_id: tour.id, name: 'Roundhouse', city: 'London', date: '2026-07-05' };
  await must(service.from('tour_dates').insert(date), 'tour date');
  t = { service, owner, stranger, tour, otherTour, date };
});

// A request as the Advance page inserts it, by the tour's owner.
async function sentRequest(values = {}) {
  const now = new Date();
  const request = {
    id: uid('req'), tour_id: t.tour.id, venue_id: t.date.id, venue_name: 'Roundhouse', show_date: '2026-07-05',
    category: 'general', recipient_email: 'promoter@example.test', status: 'sent', sent_at: now.toISOString(),
    token: randomUUID(), expires_at: new Date(now.getTime() + 21 * 86400000).toISOString(), form_template_version: 1,
    ...values,
  };
  await must(t.owner.client.from('advance_requests').insert(request), 'request');
  return request;
}

async function template(values) {
  const row = { id: uid('tpl'), tour_id: t.tour.id, name: 'general', title: 'General Advance', is_active: true, version: 1,
    questions_json: JSON.stringify([{ id: 'q1', label: 'Venue Contact Name', type: 'text', required: true }]), ...values };
  await must(t.owner.client.from('advance_form_templates').insert(row), 'template');
  return row;
}

const open = (token, templateId = null) => anonClient().rpc('open_advance_form', { p_token: token, p_template_id: templateId });
const submit = (token, answers) => anonClient().rpc('submit_advance_form', { p_token: token, p_response_data: JSON.stringify(answers) });
const stored = async (id) => must(t.service.from('advance_requests').select('*').eq('id', id).single(), 'stored request');

test('opening answers the state of the link; only the first opening sets opened_at', options, async () => {
  const expired = await sentRequest({ expires_at: new Date(Date.now() - 60000).toISOString() });
  const never = await sentRequest({ category: 'custom_band_logistics', expires_at: null });
  const cases = [
    ['an unknown token', randomUUID(), 'invalid_link'],
    ['an empty token', '', 'invalid_link'],
    ['a link that expired a minute ago', expired.token, 'link_expired'],
    ['a custom thread without expiry', never.token, 'open'],
  ];
  for (const [what, token, state] of cases) {
    const { data, error } = await open(token);
    assert.equal(error, null, `${what}: ${error?.message}`);
    assert.equal(data.state, state, what);
  }

  const request = await sentRequest();
  const first = await must(open(request.token), 'first open');
  assert.equal(first.request.status, 'opened');
  const openedAt = (await stored(request.id)).opened_at;
  assert.ok(openedAt);
  await must(open(request.token), 'second open');
  const again = await stored(request.id);
  assert.equal(again.opened_at, openedAt);
  assert.equal(again.status, 'opened');
});

test('the form uses the named template only when it belongs to the request\'s tour', options, async () => {
  const own = await template({ title: `Ours ${randomUUID()}` });
  const foreign = { id: uid('tpl'), tour_id: t.otherTour.id, name: 'general', title: 'Theirs', is_active: true };
  await must(t.owner.client.from('advance_form_templates').insert(foreign), 'foreign template');
  const request = await sentRequest({ template_id: foreign.id });
  const cases = [
    ['the address names another tour\'s template', foreign.id, own.id],
    ['the address names the tour\'s own template', own.id, own.id],
    ['no template in the address', null, own.id],
  ];
  for (const [what, named, expected] of cases) {
    const data = await must(open(request.token, named), what);
    assert.equal(data.template?.id, expected, what);
  }
});

test('submitting stores the answers by label and marks the request; a second submission is refused', options, async () => {
  const request = await sentRequest();
  const answers = { 'Venue Contact Name': 'Sam', 'Venue Contact Email': 'sam@venue.test', 'Sound Check Time': '16:00' };
  const first = await must(submit(request.token, answers), 'submit');
  assert.equal(first.status, 'submitted');
  const response = await must(t.service.from('advance_responses').select('*').eq('advance_request_id', request.id).single(), 'response');
  assert.deepEqual(JSON.parse(response.response_data), answers);
  assert.deepEqual(Object.keys(JSON.parse(response.response_data)), Object.keys(answers), 'the answers keep the form\'s order');
  assert.deepEqual([response.tour_id, response.venue_id, response.category], [t.tour.id, t.date.id, 'general']);
  assert.equal((await stored(request.id)).status, 'submitted');

  assert.equal((await must(open(request.token), 'reopen')).state, 'answered');
  const second = await submit(request.token, { 'Venue Contact Name': 'Someone else' });
  assert.match(second.error?.message ?? '', /already_submitted/);
  const expired = await sentRequest({ expires_at: new Date(Date.now() - 60000).toISOString() });
  assert.match((await submit(expired.token, answers)).error?.message ?? '', /link_expired/);
  assert.match((await submit(randomUUID(), answers)).error?.message ?? '', /invalid_link/);
});

test('anonymous callers read and change no advance table', options, async () => {
  const request = await sentRequest();
  await template({});
  await must(submit(request.token, { a: 'b' }), 'submit');
  const anonymous = anonClient();
  for (const table of ['advance_requests', 'advance_responses', 'advance_form_templates', 'advance_messages']) {
    const { data } = await anonymous.from(table).select('*');
    assert.deepEqual(data ?? [], [], `${table} is closed to anonymous reads`);
  }
  await anonymous.from('advance_requests').update({ status: 'opened', recipient_email: 'x@evil.test' }).eq('token', request.token);
  const after = await stored(request.id);
  assert.deepEqual([after.status, after.recipient_email], ['submitted', 'promoter@example.test']);
  const inserted = await anonymous.from('advance_responses').insert({ id: uid('resp'), advance_request_id: request.id, tour_id: t.tour.id });
  assert.ok(inserted.error);
});

test('the team reads requests and responses; another user reads none and writes no response', options, async () => {
  const request = await sentRequest();
  await must(submit(request.token, { a: 'b' }), 'submit');
  for (const table of ['advance_requests', 'advance_responses']) {
    const mine = await must(t.owner.client.from(table).select('id').eq('tour_id', t.tour.id), `${table} by the owner`);
    assert.ok(mine.length >= 1, `the owner reads ${table}`);
    const theirs = await must(t.stranger.client.from(table).select('id').eq('tour_id', t.tour.id), `${table} by a stranger`);
    assert.deepEqual(theirs, [], `a stranger reads no ${table}`);
  }
  const byOwner = await t.owner.client.from('advance_responses').insert({ id: uid('resp'), advance_request_id: uid('req'), tour_id: t.tour.id });
  assert.ok(byOwner.error, 'responses come only through the form');
  const message = await t.owner.client.from('advance_messages').insert({ id: uid('msg'), tour_id: t.tour.id, message: 'x' });
  assert.ok(message.error, 'messages come only from the server');
});
