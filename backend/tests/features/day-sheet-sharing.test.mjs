// Day-sheet share links and broadcasts on the backend: only a tour's
// administrators create, list and revoke links; the link's token and password
// are kept only as digests; the public page shows the ticked sections with
// only what every member sees, escaped, under a strict content policy, counts
// its views and refuses unknown, revoked, expired and unauthorised requests.
// A broadcast reaches the devices of everyone who can view the tour, through a
// fake push provider on loopback.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { anonClient, backendUrl, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { startExtraServer, startFakeProvider } from './support/extraServer.mjs';
import { assertPasswordAndUnknownTokens, assertPasswordGuessesBounded, guessingBudgets } from './support/shareLinks.mjs';

const service = serviceClient();
let owner;
let editor;
let viewer;
let stranger;
let tourId;
let dayId;
let otherDayId;

const ok = async (promise, what) => {
  const { data, error } = await promise;
  assert.equal(error, null, `${what}: ${error?.message}`);
  return data;
};

async function share(user, body, url = backendUrl) {
  const response = await fetch(`${url}/functions/v1/share-daysheet-token`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(user ? { Authorization: `Bearer ${user.session.access_token}` } : {}) },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

const allSections = { include_schedule: true, include_notes: true, include_venue: true, include_travel: true, include_accommodation: true, include_contacts: true, include_guests: true };
const createBody = (extra = {}) => ({ action: 'create', tour_id: tourId, venue_ids: [dayId], share_options: allSections, password: null, is_locked: false, expires_in: '30d', ...extra });
const tokenOf = (url) => url.split('/share/day-sheet/')[1];
const openPage = (token, headers = {}) => fetch(`${backendUrl}/share/day-sheet/${token}`, { headers });

before(async () => {
  [owner, editor, viewer, stranger] = await Promise.all(['share-owner', 'share-editor', 'share-viewer', 'share-stranger'].map((tag) => signedInUser(tag)));
  const artist = { id: uid('artist'), name: `Sharing ${uid()}`, owner_email: owner.email };
  tourId = uid('tour');
  dayId = uid('date');
  otherDayId = uid('date');
  await ok(owner.client.from('artists').insert(artist), 'artist');
  await ok(owner.client.from('tours').insert({ id: tourId, name: 'Summer <Run>', artist_id: artist.id, artist_name: artist.name }), 'tour');
  await ok(service.from('tour_members').insert([
    { id: uid('tm'), tour_id: tourId, user_id: editor.id, tour_role: 'editor' },
    { id: uid('tm'), tour_id: tourId, user_id: viewer.id, tour_role: 'viewer' },
  ]), 'members');
  await ok(owner.client.from('tour_dates').insert([
    { id: dayId, tour_id: tourId, date: '2027-06-14', name: 'Paris Arena', city: 'Paris', day_type: 'show_day' },
    { id: otherDayId, tour_id: tourId, date: '2027-06-15', name: 'Lyon Hall', city: 'Lyon', day_type: 'show_day' },
  ]), 'days');
  const day = { tour_id: tourId, venue_id: dayId, tour_date_id: dayId };
  await ok(service.from('tourvane_schedule_items').insert([
    { id: uid('s'), ...day, title: 'Doors for everyone', start_time: '19:00', end_time: '19:30', visibility_mode: 'everyone', visible_user_ids: [],
      description: '<p>Bring <b>ID</b></p><script>alert(1)</script>' },
    { id: uid('s'), ...day, title: 'Secret meet and greet', start_time: '18:00', visibility_mode: 'selected_users', visible_user_ids: [viewer.id] },
    { id: uid('s'), ...day, title: '<img src=x onerror=alert(1)>', start_time: '21:00', visibility_mode: 'everyone', visible_user_ids: [] },
  ]), 'schedule');
  await ok(service.from('tourvane_notes').insert([
    { id: uid('n'), ...day, section: 'general', content: '<p>Approved note</p>', status: 'approved', visibility_mode: 'everyone' },
    { id: uid('n'), ...day, section: 'general', content: 'Pending note', status: 'pending', submitted_by: viewer.email, visibility_mode: 'everyone' },
  ]), 'notes');
  await ok(service.from('guest_list_entries').insert([
    { id: uid('g'), ...day, guest_name: 'Ann Lee', plus_ones: 2, pass_type: 'all_access', status: 'confirmed', visible_to: [] },
    { id: uid('g'), ...day, guest_name: 'Pending Pete', plus_ones: 0, status: 'pending', visible_to: [] },
    { id: uid('g'), ...day, guest_name: 'Listed Lou', plus_ones: 0, status: 'confirmed', visible_to: [viewer.email] },
  ]), 'guests');
  await ok(service.from('tourvane_contacts').insert([
    { id: uid('c'), ...day, name: 'Promoter Pat', role: 'Promoter', phone: '+33 1 23', email: 'pat@example.test', visibility_mode: 'everyone' },
  ]), 'contacts');
  await ok(service.from('tourvane_venue_details').insert([
    { id: uid('v'), ...day, address: '8 Boulevard de Bercy', wifi_info: 'Arena-Guest', visibility_mode: 'everyone' },
    { id: uid('v'), ...day, address: 'Hidden card', visibility_mode: 'canonical_hidden' },
  ]), 'venue');
});

test('share-daysheet-token: tour administrators only; others 403, no session 401', async () => {
  for (const user of [editor, viewer, stranger]) {
    for (const body of [createBody(), { action: 'list', tour_id: tourId, venue_id: dayId }]) {
      assert.equal((await share(user, body)).status, 403, `${user.email} ${body.action}`);
    }
  }
  assert.equal((await share(null, createBody())).status, 401);
  const created = await share(owner, createBody());
  assert.equal(created.status, 200);
  const listed = await share(owner, { action: 'list', tour_id: tourId, venue_id: dayId });
  const entry = listed.body.shares.find(Boolean);
  for (const user of [editor, viewer, stranger]) {
    assert.equal((await share(user, { action: 'revoke', share_id: entry.id })).status, 403, user.email);
  }
  assert.equal((await share(owner, { action: 'revoke', share_id: 'no-such-share' })).status, 404);
});

test('create refuses what it cannot honour', async () => {
  const none = Object.fromEntries(Object.keys(allSections).map((key) => [key, false]));
  const cases = [
    [{ venue_ids: [] }, /Pick at least one day/],
    [{ venue_ids: [uid('date')] }, /day of the tour/],
    [{ share_options: none }, /Pick at least one section/],
    [{ expires_in: '1y' }, /expires_in/],
    [{ password: 42 }, /password/],
    [{ password: 'a' }, /at least 8/],
    [{ password: ' seven7 ' }, /at least 8/],
    [{ action: 'publish' }, /action/],
  ];
  for (const [change, message] of cases) {
    const answer = await share(owner, createBody(change));
    assert.equal(answer.status, 400, JSON.stringify(change));
    assert.match(answer.body.error, message);
  }
});

test('a link keeps only digests, answers once with its address, and the table is closed to every request role', async () => {
  const answer = await share(owner, createBody({ password: 'open sesame', expires_in: '7d' }));
  assert.equal(answer.status, 200);
  assert.match(answer.body.url, /\/share\/day-sheet\/[A-Za-z0-9_-]{43}$/);
  const token = tokenOf(answer.body.url);
  const digest = createHash('sha256').update(token).digest('hex');
  const row = (await ok(service.from('share_links').select('*').eq('token_sha256', digest), 'row'))[0];
  assert.equal(row.kind, 'day_sheet');
  assert.deepEqual(row.venue_ids, [dayId]);
  assert.match(row.password_hash, /^\$argon2id\$/);
  assert.ok(!JSON.stringify(row).includes(token) && !JSON.stringify(row).includes('open sesame'));
  const days = (Date.parse(row.expires_at) - Date.now()) / 86_400_000;
  assert.ok(days > 6.9 && days <= 7, `expires in ${days} days`);
  for (const user of [owner, viewer]) {
    const read = await user.client.from('share_links').select('*');
    assert.ok(read.error || read.data.length === 0, 'read through REST');
    const write = await user.client.from('share_links').insert({ id: uid('sl'), kind: 'day_sheet', tour_id: tourId, token_sha256: uid() });
    assert.ok(write.error, 'insert through REST');
  }
  const anonymous = await anonClient().from('share_links').select('*');
  assert.ok(anonymous.error || anonymous.data.length === 0, 'read without a session');
});

test('the shared page: only ticked sections and what everyone sees, escaped, under a strict policy, counted', async () => {
  const answer = await share(owner, createBody({ password: '   ', share_options: { ...allSections, include_contacts: false } }));
  const token = tokenOf(answer.body.url);
  const page = await openPage(token);
  assert.equal(page.status, 200);
  assert.equal(page.headers.get('content-security-policy'), "default-src 'none'; style-src 'unsafe-inline'");
  assert.match(page.headers.get('content-type'), /^text\/html/);
  const html = await page.text();
  for (const shown of ['Doors for everyone', 'Bring ID', 'Approved note', 'Ann Lee', '+2', 'Arena-Guest', 'Paris Arena', 'Summer &lt;Run&gt;', '&lt;img src=x onerror=alert(1)&gt;']) {
    assert.ok(html.includes(shown), `shows ${shown}`);
  }
  for (const hidden of ['Secret meet and greet', 'Pending note', 'Pending Pete', 'Listed Lou', 'Hidden card', 'Promoter Pat', '<script', 'alert(1)</', '<img', '<b>']) {
    assert.ok(!html.includes(hidden), `hides ${hidden}`);
  }
  const listed = (await share(owner, { action: 'list', tour_id: tourId, venue_id: dayId })).body.shares;
  const entry = listed.find((s) => s.share_options.include_contacts === false);
  assert.deepEqual({ ...entry, id: undefined, expires_at: undefined, last_viewed_at: undefined }, {
    id: undefined, expires_at: undefined, last_viewed_at: undefined,
    share_options: { ...allSections, include_contacts: false }, day_count: 1, is_locked: false, has_password: false, view_count: 1,
  });
  assert.ok(entry.last_viewed_at);
});

test('refusals: unknown, malformed, revoked and expired links 404; a password link 401 without the right password', async () => {
  const protectedLink = tokenOf((await share(owner, createBody({ password: 'open sesame' }))).body.url);
  await assertPasswordAndUnknownTokens(openPage, protectedLink, 'open sesame');
  const revoked = await share(owner, createBody());
  const revokedToken = tokenOf(revoked.body.url);
  const id = (await ok(service.from('share_links').select('id').eq('token_sha256', createHash('sha256').update(revokedToken).digest('hex')), 'id'))[0].id;
  assert.equal((await openPage(revokedToken)).status, 200);
  assert.deepEqual((await share(owner, { action: 'revoke', share_id: id })).body, { success: true });
  assert.equal((await openPage(revokedToken)).status, 404);
  const listed = (await share(owner, { action: 'list', tour_id: tourId, venue_id: dayId })).body.shares;
  assert.ok(!listed.some((s) => s.id === id));

  const expiring = tokenOf((await share(owner, createBody())).body.url);
  await ok(service.from('share_links').update({ expires_at: new Date(Date.now() - 1000).toISOString() }).eq('token_sha256', createHash('sha256').update(expiring).digest('hex')), 'expire');
  assert.equal((await openPage(expiring)).status, 404);
});

test('a locked link shows its days as they were; a live one follows changes; several days in date order', async () => {
  const body = createBody({ venue_ids: [otherDayId, dayId], share_options: { include_schedule: true } });
  const locked = tokenOf((await share(owner, { ...body, is_locked: true })).body.url);
  const live = tokenOf((await share(owner, body)).body.url);
  await ok(service.from('tourvane_schedule_items').insert({ id: uid('s'), tour_id: tourId, venue_id: otherDayId, title: 'Added later', start_time: '10:00', visibility_mode: 'everyone' }), 'later');
  const lockedHtml = await (await openPage(locked)).text();
  const liveHtml = await (await openPage(live)).text();
  assert.ok(!lockedHtml.includes('Added later'));
  assert.ok(liveHtml.includes('Added later'));
  assert.ok(liveHtml.indexOf('Paris Arena') < liveHtml.indexOf('Lyon Hall'));
  assert.ok(!liveHtml.includes('Approved note'), 'unticked notes stay out');
  const entry = (await share(owner, { action: 'list', tour_id: tourId, venue_id: otherDayId })).body.shares.find((s) => s.is_locked);
  assert.equal(entry.day_count, 2);
});

// ---------------------------------------------------------------- broadcasts
let provider;
let extra;
before(async () => {
  provider = await startFakeProvider((path, body) => ({ status: 200, body: { accepted: body.tokens.length } }));
  extra = await startExtraServer({ TOURVANE_PUSH_PROVIDER_URL: `${provider.url}/` });
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
});

async function push(user, body) {
  const response = await fetch(`${extra.url}/functions/v1/send-push`, {
    method: 'POST',
    headers: { apikey: publicKey, Authorization: `Bearer ${user.session.access_token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

test('a broadcast reaches the devices of everyone who can view the tour, less the sender and people no longer on it', async () => {
  const [admin, crew, former, outsider] = await Promise.all(['bc-admin', 'bc-crew', 'bc-former', 'bc-outsider'].map((tag) => signedInUser(tag)));
  const artist = { id: uid('artist'), name: `Broadcast ${uid()}`, owner_email: admin.email };
  const tour = uid('tour');
  await ok(service.from('artists').insert(artist), 'artist');
  // The former creator made the tour before it moved to the artist; they are on it no more.
  await ok(service.from('tours').insert({ id: tour, name: 'Broadcast tour', artist_id: artist.id, created_by: former.id }), 'tour');
  const message = { tour_id: tour, exclude_self: true, title: 'Broadcast tour', body: 'Update · Paris Arena', data: { kind: 'broadcast', tour_id: tour, venue_id: '', venue_date: '' } };
  assert.deepEqual(await push(admin, message), { status: 200, body: { total: 0 } }, 'nobody has a device yet');

  await ok(service.from('tour_members').insert({ id: uid('tm'), tour_id: tour, user_id: crew.id, tour_role: 'viewer' }), 'crew');
  const tokens = Object.fromEntries([admin, crew, former, outsider].map((u) => [u.id, uid('device')]));
  await ok(service.from('device_push_tokens').insert(Object.entries(tokens).map(([userId, token]) => ({ id: uid('dpt'), user_id: userId, token, platform: 'ios' }))), 'devices');
  assert.equal((await push(crew, message)).status, 403, 'a viewer cannot broadcast');
  const sent = await push(admin, message);
  assert.deepEqual(sent, { status: 200, body: { total: 1 } });
  assert.deepEqual(provider.requests.at(-1).body.tokens.map((t) => t.token), [tokens[crew.id]]);
  assert.equal(provider.requests.at(-1).body.body, 'Update · Paris Arena');
});

test('password guesses are bounded per client address and per link', async () => {
  const token = tokenOf((await share(owner, createBody({ password: 'open sesame' }))).body.url);
  const extra = await startExtraServer(guessingBudgets);
  try {
    await assertPasswordGuessesBounded((t, headers) => fetch(`${extra.url}/share/day-sheet/${t}`, { headers }), token, 'open sesame');
  } finally {
    await extra.stop();
  }
});
