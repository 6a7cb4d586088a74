// The advancing functions against a second server instance that knows the
// product site and a fake push provider on loopback: the advance e-mail goes
// out only for a stored request of a tour the caller edits, the public form's
// message, files and notice are keyed by the token, and another user reaches
// none of the tour's advance records.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { backendUrl, must, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { startExtraServer, startFakeProvider } from './support/extraServer.mjs';

const PRODUCT_SITE = 'https://tourvane.example';
const options = { timeout: 120000 };
const service = serviceClient();
let extra;
let push;
let t;

before(async () => {
  push = await startFakeProvider((path, body) => ({ status: 200, body: { accepted: body.tokens.length } }));
  extra = await startExtraServer({ TOURVANE_PRODUCT_SITE_URL: `${PRODUCT_SITE}/`, TOURVANE_PUSH_PROVIDER_URL: push.url,
    TOURVANE_PUSH_PROVIDER_KEY: 'push-key' });
  const [owner, viewer, stranger] = await Promise.all([signedInUser('adv-fn-owner'), signedInUser('adv-fn-viewer'), signedInUser('adv-fn-stranger')]);
  const artist = { id: uid('artist'), name: `Advance Fn ${randomUUID()}`, owner_email: owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: 'Łódź → 東京 <Zima>', artist_id: artist.id, artist_name: artist.name };
  await must(service.from('tours').insert(tour), 'tour');
  await must(service.from('artist_members').insert({ id: uid('am'), artist_id: artist.id, user_id: viewer.id, role: 'viewer' }), 'viewer');
  const date = { id: uid('date'), tour_id: tour.id, name: 'Apollo', city: 'Manchester', date: '2026-07-06' };
  await must(service.from('tour_dates').insert(date), 'date');
  // Mail goes out under the sender's own profile name, never one the request names.
  await must(service.from('profiles').update({ full_name: 'Ada Advance' }).eq('id', owner.id), 'profile name');
  t = { owner, viewer, stranger, tour, date };
});
after(async () => {
  await extra?.stop();
  await push?.stop();
});

async function call(server, session, name, body) {
  const response = await fetch(`${server}/functions/v1/${name}`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(session ? { Authorization: `Bearer ${session.access_token}` } : {}) },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

async function request(values = {}) {
  const now = new Date();
  const row = {
    id: uid('req'), tour_id: t.tour.id, venue_id: t.date.id, venue_name: 'Apollo', show_date: '2026-07-06', category: 'general',
    recipient_email: 'promoter@venue.test', cc_emails: JSON.stringify(['copy@venue.test']), status: 'sent', sent_at: now.toISOString(),
    token: randomUUID(), expires_at: new Date(now.getTime() + 21 * 86400000).toISOString(), ...values,
  };
  await must(t.owner.client.from('advance_requests').insert(row), 'request');
  return row;
}

/** A request answered through the public form's procedure; answers the response's id. */
async function answeredResponse(values, answers) {
  const r = await request(values);
  const submitted = await fetch(`${backendUrl}/rest/v1/rpc/submit_advance_form`, {
    method: 'POST', headers: { apikey: publicKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ p_token: r.token, p_response_data: JSON.stringify(answers) }),
  });
  assert.equal(submitted.status, 200);
  const [response] = await must(service.from('advance_responses').select('id').eq('advance_request_id', r.id), 'response');
  return response.id;
}

const mailBody = (r, values = {}) => ({ advance_request_id: r.id, token: r.token, recipient_email: r.recipient_email, category: 'general',
  email_body: '<p onclick="x()">Hello <script>alert(1)</script><a href="javascript:alert(1)">there</a></p>', email_signoff: '<p>Thanks</p>',
  sender_name: 'Forged Name', sender_email: 'forged@evil.test', cc_emails: ['forged@evil.test'], ...values });

test('send-advance-email sends a stored request\'s mail from the product sender, Reply-To the caller', options, async () => {
  const r = await request();
  const sent = await call(extra.url, t.owner.session, 'send-advance-email', mailBody(r));
  assert.equal(sent.status, 200, JSON.stringify(sent.body));
  assert.equal(sent.body.success, true);
  const [mail] = await must(service.from('mail_outbox').select('*').eq('recipient', 'promoter@venue.test').order('created_at', { ascending: false }).limit(1), 'mail');
  assert.deepEqual(mail.cc_recipients, ['copy@venue.test']);
  assert.equal(mail.reply_to, t.owner.email);
  assert.equal(mail.sender_name, 'Ada Advance');
  assert.equal(mail.subject, 'General Advance Form');
  assert.ok(mail.html_body.includes(`${PRODUCT_SITE}/advance-form?token=${r.token}`));
  assert.ok(!/script|onclick|javascript:/i.test(mail.html_body), mail.html_body);
  // Whatever the template holds, the promoter reads whose show it is and who asks.
  for (const named of [`${t.tour.artist_name} · Łódź → 東京 <Zima>`, 'Apollo', `Sent by Ada Advance (${t.owner.email}) for ${t.tour.artist_name}.`]) {
    assert.ok(mail.text_body.includes(named), `${named} in ${mail.text_body}`);
  }
  assert.ok(mail.html_body.includes('&lt;Zima&gt;'), 'the tour name goes in as text');
  const [thread] = await must(t.owner.client.from('advance_email_threads').select('*').eq('advance_request_id', r.id), 'thread');
  assert.equal(thread.tour_id, t.tour.id);
  const messages = await must(t.owner.client.from('advance_email_messages').select('direction, to_email, tour_id').eq('thread_id', thread.id), 'messages');
  assert.deepEqual(messages, [{ direction: 'outbound', to_email: 'promoter@venue.test', tour_id: t.tour.id }]);
});

test('send-advance-email refuses what does not match a stored request of a tour the caller edits', options, async () => {
  const r = await request();
  const cases = [
    ['another user', t.stranger.session, {}, 403],
    ['a viewer of the tour', t.viewer.session, {}, 403],
    ['a wrong token', t.owner.session, { token: randomUUID() }, 404],
    ['another recipient', t.owner.session, { recipient_email: 'victim@else.test' }, 404],
    ['a file from elsewhere', t.owner.session, { attachment_urls: ['https://evil.test/x.pdf'] }, 400],
    ['no session', null, {}, 401],
  ];
  for (const [what, session, values, status] of cases) {
    const answer = await call(extra.url, session, 'send-advance-email', mailBody(r, values));
    assert.equal(answer.status, status, `${what}: ${JSON.stringify(answer.body)}`);
  }
  // A server without a product site: the error names the setting.
  const siteless = await startExtraServer({ TOURVANE_PRODUCT_SITE_URL: '' });
  try {
    const unset = await call(siteless.url, t.owner.session, 'send-advance-email', mailBody(r));
    assert.equal(unset.status, 503);
    assert.match(unset.body.error, /TOURVANE_PRODUCT_SITE_URL/);
  } finally {
    await siteless.stop();
  }
});

test('submit-advance-message stores the promoter\'s message for a usable token only', options, async () => {
  const r = await request();
  const stored = await call(extra.url, null, 'submit-advance-message', { token: r.token, message: 'See attached', sender_email: 'pm@venue.test',
    attachments: [{ url: 'https://drive.example/x', filename: 'drive.example/x', source: 'link' }], skip_push: true });
  assert.equal(stored.status, 200, JSON.stringify(stored.body));
  const [message] = await must(t.owner.client.from('advance_messages').select('*').eq('advance_request_id', r.id), 'message');
  assert.deepEqual([message.sender_type, message.sender_email, message.message, message.tour_id], ['venue', 'pm@venue.test', 'See attached', t.tour.id]);

  const expired = await request({ expires_at: new Date(Date.now() - 60000).toISOString() });
  const cases = [
    ['an expired link', { token: expired.token }, 403],
    ['an unknown token', { token: randomUUID() }, 404],
    ['a script link', { token: r.token, attachments: [{ url: 'javascript:alert(1)', filename: 'x' }] }, 400],
  ];
  for (const [what, body, status] of cases) {
    const answer = await call(extra.url, null, 'submit-advance-message', { message: 'x', ...body });
    assert.equal(answer.status, status, `${what}: ${JSON.stringify(answer.body)}`);
  }
});

test('notify-advance-response tells the tour\'s editors once, for an answered request', options, async () => {
  const r = await request();
  assert.equal((await call(extra.url, null, 'notify-advance-response', { token: r.token })).status, 409, 'not answered yet');
  const submitted = await fetch(`${backendUrl}/rest/v1/rpc/submit_advance_form`, {
    method: 'POST', headers: { apikey: publicKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ p_token: r.token, p_response_data: JSON.stringify({ 'Venue Contact Name': 'Sam' }) }),
  });
  assert.equal(submitted.status, 200);
  await must(service.from('device_push_tokens').insert({ id: uid('dpt'), user_id: t.owner.id, token: `tok-${randomUUID()}`, platform: 'ios' }), 'device');
  const before = push.requests.length;
  const first = await call(extra.url, null, 'notify-advance-response', { token: r.token });
  assert.equal(first.status, 200, JSON.stringify(first.body));
  assert.equal(first.body.notified, 1);
  assert.equal(push.requests.length, before + 1);
  assert.equal(push.requests.at(-1).body.data.type, 'advance_response');
  for (const [who, count] of [[t.owner, 1], [t.viewer, 0], [t.stranger, 0]]) {
    const rows = await must(service.from('notifications').select('id, link').eq('user_id', who.id).eq('title', 'Advance form submitted'), 'notifications');
    assert.equal(rows.length, count, who.email);
  }
  assert.equal((await call(extra.url, null, 'notify-advance-response', { token: r.token })).status, 409, 'once only');
});

test('upload-advance-attachment stores a file under a random name for a usable token', options, async () => {
  const r = await request();
  const upload = async (token, bytes, name = 'rider notes.pdf') => {
    const form = new FormData();
    form.append('file', new Blob([bytes], { type: 'application/pdf' }), name);
    form.append('token', token);
    const response = await fetch(`${extra.url}/functions/v1/upload-advance-attachment`, { method: 'POST', headers: { apikey: publicKey }, body: form });
    return { status: response.status, body: await response.json() };
  };
  const stored = await upload(r.token, 'PDF bytes');
  assert.equal(stored.status, 200, JSON.stringify(stored.body));
  assert.equal(stored.body.filename, 'rider notes.pdf');
  assert.equal(stored.body.size, 9);
  assert.match(stored.body.url, /\/storage\/v1\/object\/public\/attachments\/advance-form\/[^/]+\/[0-9a-f-]{36}-rider_notes\.pdf$/);
  const path = new URL(stored.body.url).pathname;
  assert.equal(await (await fetch(`${extra.url}${path}`)).text(), 'PDF bytes');

  const expired = await request({ expires_at: new Date(Date.now() - 60000).toISOString() });
  assert.equal((await upload(expired.token, 'x')).status, 403);
  assert.equal((await upload(randomUUID(), 'x')).status, 404);
  assert.equal((await upload(r.token, new Uint8Array(25 * 1024 * 1024 + 1))).status, 413);
});

test('another user reads none of the tour\'s threads, messages or bookings', options, async () => {
  await must(t.owner.client.from('advance_bookings').insert({ id: uid('bk'), tour_id: t.tour.id, booking_type: 'flight' }), 'booking');
  for (const table of ['advance_email_threads', 'advance_email_messages', 'advance_messages', 'advance_bookings']) {
    const mine = await must(t.owner.client.from(table).select('id').eq('tour_id', t.tour.id), `${table} by the owner`);
    assert.ok(mine.length >= 1, `the owner reads ${table}`);
    const theirs = await must(t.stranger.client.from(table).select('id').eq('tour_id', t.tour.id), `${table} by a stranger`);
    assert.deepEqual(theirs, [], `a stranger reads no ${table}`);
  }
});

test('copy-response-to-tourvane writes the answers into the day sheet, asking before it replaces values', options, async () => {
  const answer = (answers) => answeredResponse({}, answers);
  const times = async () => Object.fromEntries((await must(service.from('tourvane_schedule_items').select('title, start_time')
    .eq('venue_id', t.date.id), 'items')).map((item) => [item.title, item.start_time]));

  const first = await answer({ 'Sound Check Time': '16:00', 'Stage Time': '21:00', 'Venue Address': '1 Stage Door', 'Venue Contact Name': 'Sam' });
  const copied = await call(extra.url, t.owner.session, 'copy-response-to-tourvane', { response_id: first, confirm_overwrite: false, manual_day_id: null });
  assert.equal(copied.status, 200, JSON.stringify(copied.body));
  assert.deepEqual([copied.body.success, copied.body.venue_id, copied.body.updated_fields], [true, t.date.id, 4]);
  assert.deepEqual(await times(), { Soundcheck: '16:00', Stage: '21:00' });

  const second = await answer({ 'Sound Check Time': '17:00' });
  const asked = await call(extra.url, t.owner.session, 'copy-response-to-tourvane', { response_id: second, confirm_overwrite: false });
  assert.equal(asked.body.needs_confirmation, true);
  assert.deepEqual(asked.body.existing_values, { soundcheck_time: { current: '16:00', new: '17:00', item: 'Soundcheck' } });
  const replaced = await call(extra.url, t.owner.session, 'copy-response-to-tourvane',
    { response_id: second, confirm_overwrite: true, manual_day_id: asked.body.tourvane_day_id });
  assert.equal(replaced.body.updated_fields, 1);
  assert.equal((await times()).Soundcheck, '17:00');

  // The same answer again writes nothing and says so.
  const again = await call(extra.url, t.owner.session, 'copy-response-to-tourvane', { response_id: second, confirm_overwrite: false });
  assert.deepEqual([again.body.success, again.body.updated_fields, again.body.unchanged_fields], [true, 0, 1]);

  const otherTour = { id: uid('tour'), name: 'Elsewhere', artist_id: null, created_by: t.owner.id };
  await must(service.from('tours').insert(otherTour), 'other tour');
  const otherDate = { id: uid('date'), tour_id: otherTour.id, name: 'Elsewhere Hall', date: '2026-07-07' };
  await must(service.from('tour_dates').insert(otherDate), 'other date');
  const refused = [
    ['another tour\'s show date', t.owner.session, { manual_day_id: otherDate.id }, 400],
    ['another user', t.stranger.session, {}, 403],
    ['a viewer', t.viewer.session, {}, 403],
  ];
  for (const [what, session, values, status] of refused) {
    const outcome = await call(extra.url, session, 'copy-response-to-tourvane', { response_id: second, confirm_overwrite: true, ...values });
    assert.equal(outcome.status, status, `${what}: ${JSON.stringify(outcome.body)}`);
  }
});

test('copy-response-to-tourvane changes the day\'s own schedule item of each time, asking which one where several match', options, async () => {
  const day = { id: uid('date'), tour_id: t.tour.id, name: 'Klub Wytwórnia', city: 'Łódź', date: '2026-07-11' };
  await must(service.from('tour_dates').insert(day), 'day');
  // A day laid out from a template: a typed load-in and headline, a general item that names the soundcheck,
  // two doors items, and a load-in of the day before that is not this day's.
  const item = (title, item_type, start_time, end_time, date_offset = 'day_of') =>
    ({ id: uid('item'), tour_id: t.tour.id, venue_id: day.id, tour_date_id: day.id, title, item_type, start_time, time: start_time,
      end_time, date_offset, visibility_mode: 'everyone', visible_user_ids: [] });
  const items = [
    item('Get-in / Load-in', 'tourvane', '14:00', '15:00'),
    item('東京 headline set', 'headline', '21:00', '22:30'),
    item('Sound check', 'general', '16:00', '17:00'),
    item('Doors (early entry)', 'doors', '18:30', null),
    item('Doors', 'doors', '19:00', null),
    item('Load In', 'tourvane', '10:00', null, 'day_before'),
  ];
  await must(service.from('tourvane_schedule_items').insert(items), 'items');
  const schedule = async () => (await must(service.from('tourvane_schedule_items').select('title, start_time, end_time, date_offset')
    .eq('venue_id', day.id).order('title'), 'schedule')).map((i) => `${i.title} ${i.start_time}-${i.end_time ?? ''} ${i.date_offset}`);
  const before = await schedule();
  const response = await answeredResponse({ venue_id: day.id, venue_name: day.name, show_date: day.date },
    { 'Load In Time': '13:00', 'Stage Time': '21:00', 'Sound Check Time': '16:30', 'Doors Open Time': '19:30' });
  const copy = async (values) => {
    const outcome = await call(extra.url, t.owner.session, 'copy-response-to-tourvane', { response_id: response, ...values });
    assert.equal(outcome.status, 200, JSON.stringify(outcome.body));
    return outcome.body;
  };

  const asked = await copy({ confirm_overwrite: false });
  assert.equal(asked.needs_confirmation, true);
  const choices = [{ id: items[3].id, title: 'Doors (early entry)', start_time: '18:30', end_time: null },
    { id: items[4].id, title: 'Doors', start_time: '19:00', end_time: null }];
  assert.deepEqual(asked.existing_values, {
    load_in_time: { current: '14:00', new: '13:00', item: 'Get-in / Load-in' },
    soundcheck_time: { current: '16:00', new: '16:30', item: 'Sound check', guess: true },
    doors_time: { current: '18:30', new: '19:30', item: 'Doors (early entry)', choices },
  });
  assert.deepEqual(await schedule(), before, 'nothing is written before the answer');

  const copied = await copy({ confirm_overwrite: true, manual_day_id: asked.tourvane_day_id, schedule_items: { doors_time: items[4].id } });
  assert.deepEqual([copied.success, copied.updated_fields, copied.unchanged_fields], [true, 3, 1]);
  assert.deepEqual(await schedule(), [
    'Doors 19:30- day_of',
    'Doors (early entry) 18:30- day_of',
    'Get-in / Load-in 13:00-14:00 day_of',
    'Load In 10:00- day_before',
    'Sound check 16:30-17:30 day_of',
    '東京 headline set 21:00-22:30 day_of',
  ]);
  // Copying again finds every time where it went: nothing is added or asked.
  const again = await copy({ confirm_overwrite: false });
  assert.deepEqual([again.success, again.updated_fields, again.unchanged_fields], [true, 0, 4]);
});

test('copy-response-to-tourvane copies a time that is no clock time as text, and asks before moving an item found by its title alone', options, async () => {
  const day = { id: uid('date'), tour_id: t.tour.id, name: 'Hala Stulecia', city: 'Wrocław', date: '2026-07-12' };
  await must(service.from('tour_dates').insert(day), 'day');
  const item = (title, item_type, start_time, end_time = null) => ({ id: uid('item'), tour_id: t.tour.id, venue_id: day.id, tour_date_id: day.id,
    title, item_type, start_time, time: start_time, end_time, date_offset: 'day_of', visibility_mode: 'everyone', visible_user_ids: [] });
  // Only the curfew has an item of its type; the general items name a stage door, getting in touch, and the stage.
  await must(service.from('tourvane_schedule_items').insert([
    item('Curfew (hard)', 'curfew', '23:00', '23:30'),
    item('Meet runner at stage door', 'general', '17:30'),
    item('Get in touch with local crew', 'general', '11:00'),
    item('Stage', 'general', '20:45'),
  ]), 'items');
  const schedule = async () => (await must(service.from('tourvane_schedule_items').select('title, start_time, end_time')
    .eq('venue_id', day.id).order('title').order('start_time'), 'schedule')).map((i) => `${i.title} ${i.start_time}-${i.end_time ?? ''}`);
  const response = await answeredResponse({ venue_id: day.id, venue_name: day.name, show_date: day.date },
    { 'Venue Contact Name': 'Zoë Łukasiewicz', Curfew: '24:30', 'Doors Open Time': '19:30', 'Load In Time': '13:00', 'Stage Time': '21:00' });
  const copy = async (values) => {
    const outcome = await call(extra.url, t.owner.session, 'copy-response-to-tourvane', { response_id: response, ...values });
    assert.equal(outcome.status, 200, JSON.stringify(outcome.body));
    return outcome.body;
  };

  const asked = await copy({ confirm_overwrite: false });
  assert.deepEqual(asked.existing_values, {
    curfew_time: { current: '23:00', new: '24:30', item: 'Curfew (hard)' },
    stage_time: { current: '20:45', new: '21:00', item: 'Stage', guess: true },
  });
  const copied = await copy({ confirm_overwrite: true, manual_day_id: asked.tourvane_day_id, schedule_items: { stage_time: 'new' } });
  assert.deepEqual([copied.success, copied.updated_fields], [true, 5]);
  assert.deepEqual(await schedule(), [
    'Curfew (hard) 24:30-23:30',
    'Doors 19:30-',
    'Get in touch with local crew 11:00-',
    'Load In 13:00-',
    'Meet runner at stage door 17:30-',
    'Stage 20:45-',
    'Stage 21:00-',
  ]);
  const contacts = await must(service.from('tourvane_contacts').select('name').eq('venue_id', day.id), 'contacts');
  assert.deepEqual(contacts, [{ name: 'Zoë Łukasiewicz' }]);
});

test('copy-response-to-tourvane maps every form into the day sheet: contacts, schedule, venue details and notes', options, async () => {
  const day = { id: uid('date'), tour_id: t.tour.id, name: 'Barrowland', city: 'Glasgow', date: '2026-07-09' };
  await must(service.from('tour_dates').insert(day), 'day');
  const answer = (category, answers) => answeredResponse({ venue_id: day.id, venue_name: day.name, show_date: day.date, category }, answers);
  const copy = async (id) => {
    const outcome = await call(extra.url, t.owner.session, 'copy-response-to-tourvane', { response_id: id, confirm_overwrite: false });
    assert.equal(outcome.status, 200, JSON.stringify(outcome.body));
    return outcome.body;
  };

  const forms = [
    ['general', { 'Venue Contact Name': 'Sam Stage', 'Venue Contact Email': 'sam@venue.test', 'Venue Contact Phone': '+44 141 000',
      'Doors Open Time': '19:00', 'Curfew': '23:00', 'Additional Notes': 'Load via <Back Lane> & lift', 'Stage Plot': [] }, 6],
    ['production', { 'Production Manager Name': 'Pat Power', 'Production Manager Email': 'pat@venue.test',
      'Stage Dimensions (W x D x H)': '10 x 8 x 1', 'Power Available': '63A three-phase', 'PA System Details': 'd&b V-series' }, 5],
    ['hospitality', { 'Hospitality Contact Name': 'Hana Host', 'Hospitality Contact Email': 'hana@venue.test',
      'Dressing Room Details': 'Two rooms', 'Catering Provided': 'Hot meal at 18:00', 'Rider Extras': 'Oat milk' }, 5],
  ];
  for (const [category, answers, count] of forms) {
    const outcome = await copy(await answer(category, answers));
    assert.deepEqual([outcome.success, outcome.venue_id, outcome.updated_fields], [true, day.id, count], `${category}: ${JSON.stringify(outcome)}`);
  }

  const contacts = await must(service.from('tourvane_contacts').select('name, role, email, phone, visibility_mode').eq('venue_id', day.id).order('role'), 'contacts');
  assert.deepEqual(contacts, [
    { name: 'Hana Host', role: 'Hospitality Contact', email: 'hana@venue.test', phone: null, visibility_mode: 'everyone' },
    { name: 'Pat Power', role: 'Production Manager', email: 'pat@venue.test', phone: null, visibility_mode: 'everyone' },
    { name: 'Sam Stage', role: 'Venue Contact', email: 'sam@venue.test', phone: '+44 141 000', visibility_mode: 'everyone' },
  ]);
  const items = await must(service.from('tourvane_schedule_items').select('title, start_time, item_type').eq('venue_id', day.id).order('title'), 'items');
  assert.deepEqual(items, [{ title: 'Curfew', start_time: '23:00', item_type: 'curfew' }, { title: 'Doors', start_time: '19:00', item_type: 'doors' }]);
  const [venue] = await must(service.from('tourvane_venue_details').select('stage_dimensions, power_info').eq('venue_id', day.id), 'venue details');
  assert.deepEqual(venue, { stage_dimensions: '10 x 8 x 1', power_info: '63A three-phase' });
  const notes = await must(service.from('tourvane_notes').select('section, content').eq('venue_id', day.id).order('content'), 'notes');
  assert.deepEqual(notes.map((n) => [n.section, n.content]), [
    ['general', '<p><strong>Additional Notes:</strong> Load via &lt;Back Lane&gt; &amp; lift</p>'],
    ['catering', '<p><strong>Catering Provided:</strong> Hot meal at 18:00</p>'],
    ['green_room', '<p><strong>Dressing Room Details:</strong> Two rooms</p>'],
    ['production', '<p><strong>PA System Details:</strong> d&amp;b V-series</p>'],
    ['green_room', '<p><strong>Rider Extras:</strong> Oat milk</p>'],
  ]);

  // A changed e-mail asks first, showing the note's answer as plain text; an answer with nothing to copy says so.
  const changed = await copy(await answer('general', { 'Venue Contact Email': 'sam@elsewhere.test', 'Additional Notes': 'Lift only' }));
  assert.deepEqual(changed.existing_values, {
    venue_contact_email: { current: 'sam@venue.test', new: 'sam@elsewhere.test' },
    additional_notes: { current: 'Load via <Back Lane> & lift', new: 'Lift only' },
  });
  const empty = await copy(await answer('general', { 'Stage Plot': [] }));
  assert.deepEqual([empty.success, empty.updated_fields, empty.unchanged_fields, empty.debug.form_fields_found], [true, 0, 0, ['Stage Plot']]);
});
