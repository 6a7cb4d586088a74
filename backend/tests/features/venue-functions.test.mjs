// The venue directory's functions against a fake places provider on
// loopback: the lookup answers from the shared cache before the provider,
// nearby places follow the fetch rules, and the confirmation mail of a public
// submission goes once to the stored address with a secret only it carries.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { anonClient, backendUrl, latestMail, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { startExtraServer, startFakeProvider } from './support/extraServer.mjs';

const PRODUCT_SITE = 'https://tourvane.example';
let provider;
let extra;
let user;
let other;
let chief;
const service = serviceClient();
const tag = () => randomUUID().slice(0, 8);

const nearbyAnswer = {
  places: [
    { id: 'g-1', name: 'Bean There', address: '1 High St', lat: 53.8, lng: -1.55, category: 'coffee', distance_m: 120, rating: 4.5 },
    { id: 'g-2', name: 'Night Club', category: 'nightlife', distance_m: 50 },
    'not a place',
  ],
};

before(async () => {
  provider = await startFakeProvider((path, body) => {
    if (path === '/v1/places/find') {
      if (body.name.startsWith('Nowhere')) return { status: 200, body: { place: null } };
      return { status: 200, body: { place: { place_id: `pid-${body.name}`, address: `1 ${body.name} Road, ${body.city}`, phone: '+44 113 000',
        website: 'https://venue.example', maps_url: 'https://maps.example/?q=1', latitude: 53.79, longitude: -1.54 } } };
    }
    if (path === '/v1/places/nearby') return { status: 200, body: nearbyAnswer };
    return { status: 404, body: { error: 'unknown' } };
  });
  extra = await startExtraServer({ TOURVANE_PLACES_PROVIDER_URL: provider.url, TOURVANE_PLACES_PROVIDER_KEY: 'places-key',
    TOURVANE_PRODUCT_SITE_URL: `${PRODUCT_SITE}/` });
  [user, other, chief] = await Promise.all([signedInUser('venue-fn'), signedInUser('venue-fn-other'), signedInUser('venue-fn-chief')]);
  assert.equal((await service.from('user_roles').insert({ id: uid('role'), email: chief.email, role: 'super_admin' })).error, null);
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
});

async function call(server, session, name, body) {
  const response = await fetch(`${server}/functions/v1/${name}`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(session ? { Authorization: `Bearer ${session.access_token}` } : {}) },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

test('venue-lookup asks the provider once, then answers everyone from the shared cache', async () => {
  const name = `Brudenell ${tag()}`;
  const before = provider.requests.length;
  const first = await call(extra.url, user.session, 'venue-lookup', { venue_name: name, city: 'Leeds', country: 'GB' });
  assert.equal(first.status, 200, JSON.stringify(first.body));
  assert.deepEqual(first.body, { google_place_id: `pid-${name}`, address: `1 ${name} Road, Leeds`, phone: '+44 113 000',
    website: 'https://venue.example', google_maps_url: 'https://maps.example/?q=1', latitude: 53.79, longitude: -1.54, cached: false, source: 'google' });
  const request = provider.requests.at(-1);
  assert.equal(request.path, '/v1/places/find');
  assert.equal(request.authorization, 'Bearer places-key');
  assert.deepEqual(request.body, { name, city: 'Leeds', country: 'GB', type: 'venue' });

  const second = await call(extra.url, other.session, 'venue-lookup', { venue_name: name.toUpperCase(), city: ' leeds', country: 'gb' });
  assert.equal(second.body.cached, true);
  assert.equal(second.body.source, 'google');
  assert.equal(second.body.latitude, 53.79);
  assert.equal(provider.requests.length, before + 1, 'the cache answered');

  const hotel = await call(extra.url, user.session, 'venue-lookup', { venue_name: name, city: 'Leeds', country: 'GB', type: 'lodging' });
  assert.equal(hotel.body.cached, false, 'hotels are looked up and cached apart from venues');
  assert.equal(provider.requests.at(-1).body.type, 'lodging');
  const fresh = await call(extra.url, user.session, 'venue-lookup', { venue_name: name, city: 'Leeds', country: 'GB', skip_cache: true });
  assert.equal(fresh.body.cached, false);
});

test('venue-lookup: no match answers an error object; callers are checked before the provider; an unset provider is named', async () => {
  const missing = await call(extra.url, user.session, 'venue-lookup', { venue_name: `Nowhere ${tag()}`, city: 'Leeds' });
  assert.equal(missing.status, 200);
  assert.match(missing.body.error.message, /No place found for Nowhere/);

  const before = provider.requests.length;
  const anonymous = await call(extra.url, null, 'venue-lookup', { venue_name: 'X', city: 'Leeds' });
  assert.equal(anonymous.status, 401);
  assert.equal(provider.requests.length, before);

  const unset = await call(backendUrl, user.session, 'venue-lookup', { venue_name: `Unset ${tag()}`, city: 'Leeds', skip_cache: true });
  assert.equal(unset.status, 503);
  assert.match(unset.body.error, /TOURVANE_PLACES_PROVIDER_URL/);
});

test('the shared venue cache changes only from the provider or by super administrators', async () => {
  const name = `Wardrobe ${tag()}`;
  const other_user = await call(extra.url, chief.session, 'save-venue-to-cache', { venue_name: name, city: 'Leeds', country: 'GB', user_id: other.id });
  assert.equal(other_user.status, 403);
  // A provider answer is cached first; no ordinary user changes it afterwards, by function or by REST.
  await call(extra.url, other.session, 'venue-lookup', { venue_name: name, city: 'Leeds', country: 'GB' });
  const cached = (await service.from('global_venue_details').select('id, address, source').eq('venue_name', name).single()).data;
  assert.deepEqual([cached.address, cached.source], [`1 ${name} Road, Leeds`, 'google']);
  const attempts = [
    ['function', () => call(extra.url, user.session, 'save-venue-to-cache', { venue_name: name, city: 'Leeds', country: 'GB', address: 'Attacker St', phone: '0900', website: 'https://evil.example', user_id: user.id })],
    ['REST update', () => user.client.from('global_venue_details').update({ address: 'Attacker St' }).eq('id', cached.id).select('id')],
    ['REST insert of a new key', () => user.client.from('global_venue_details').insert({ id: uid('gvd'), venue_name: `${name} Annex`, city: 'Leeds', country: 'GB', address: 'Attacker St', created_by: user.id })],
    ['REST delete', () => user.client.from('global_venue_details').delete().eq('id', cached.id).select('id')],
  ];
  for (const [how, attempt] of attempts) {
    const answer = await attempt();
    if (how === 'function') assert.equal(answer.status, 403, how);
  }
  const rows = (await service.from('global_venue_details').select('address').ilike('venue_name', `${name}%`)).data;
  assert.deepEqual(rows.map((row) => row.address), [`1 ${name} Road, Leeds`], 'nothing of the attempts stayed');
  // A super administrator corrects an entry; the details they entered win over later provider answers.
  const saved = await call(extra.url, chief.session, 'save-venue-to-cache', { venue_name: name, city: 'Leeds', country: 'GB',
    address: '6 St Peters Sq', phone: '0113 383 8800', website: 'https://wardrobe.example', user_id: chief.id });
  assert.equal(saved.status, 200, JSON.stringify(saved.body));
  const row = (await service.from('global_venue_details').select('created_by, source, address').eq('venue_name', name).single()).data;
  assert.deepEqual(row, { created_by: chief.id, source: 'user', address: '6 St Peters Sq' });
  const before = provider.requests.length;
  const looked = await call(extra.url, other.session, 'venue-lookup', { venue_name: name, city: 'Leeds', country: 'GB' });
  assert.deepEqual([looked.body.cached, looked.body.source, looked.body.address], [true, 'user', '6 St Peters Sq']);
  await call(extra.url, other.session, 'venue-lookup', { venue_name: name, city: 'Leeds', country: 'GB', skip_cache: true });
  assert.equal(provider.requests.length, before + 1);
  assert.equal((await service.from('global_venue_details').select('address').eq('venue_name', name).single()).data.address, '6 St Peters Sq');
});

test('venue-fetch-nearby: first fetch by anyone signed in, refreshes by super administrators once a day', async () => {
  const venueId = uid('venue');
  assert.equal((await user.client.from('venues').insert({ id: venueId, name: `Nearby ${tag()}`, city: 'Leeds', country: 'GB' })).error, null);
  assert.equal((await user.client.rpc('append_venue_nearby_place', { p_venue_id: venueId, p_place: { name: 'Our Chippy', category: 'food' } })).error, null);

  const unknown = await call(extra.url, user.session, 'venue-fetch-nearby', { venue_id: 'no-such-venue' });
  assert.equal(unknown.status, 404);
  assert.match(unknown.body.error, /venue_not_found/);

  const before = provider.requests.length;
  const first = await call(extra.url, user.session, 'venue-fetch-nearby', { venue_id: venueId });
  assert.equal(first.status, 200, JSON.stringify(first.body));
  assert.equal(provider.requests.length, before + 1);
  assert.equal(provider.requests.at(-1).path, '/v1/places/nearby');
  const places = first.body.nearby_places;
  assert.deepEqual(places.map((p) => [p.name, p.source]), [['Our Chippy', 'user'], ['Bean There', 'google']]);
  assert.deepEqual(places[1], { id: 'g-1', name: 'Bean There', address: '1 High St', lat: 53.8, lng: -1.55, category: 'coffee',
    distance_m: 120, rating: 4.5, source: 'google', notes: null });
  assert.match(first.body.nearby_places_fetched_at, /^\d{4}-\d\d-\d\dT.*Z$/);

  const refresh = await call(extra.url, user.session, 'venue-fetch-nearby', { venue_id: venueId });
  assert.equal(refresh.status, 403, 'a user who is not a super administrator does not refresh');
  const tooSoon = await call(extra.url, chief.session, 'venue-fetch-nearby', { venue_id: venueId });
  assert.equal(tooSoon.status, 429);
  assert.equal(provider.requests.length, before + 1);

  await service.from('venues').update({ nearby_places_fetched_at: new Date(Date.now() - 25 * 3600 * 1000).toISOString() }).eq('id', venueId);
  const allowed = await call(extra.url, chief.session, 'venue-fetch-nearby', { venue_id: venueId });
  assert.equal(allowed.status, 200, JSON.stringify(allowed.body));
  assert.equal(allowed.body.nearby_places.length, 2, 'google places are replaced, user places kept');
});

test('the confirmation mail goes once to the stored address; only its secret confirms, once', async () => {
  const name = `Test Hall ${tag()}`;
  const email = `a-${tag()}@b.co`;
  const submitted = await anonClient().rpc('public_submit_venue', { p_kind: 'new_venue', p_venue_id: null, p_proposed_data: { name, city: 'Leeds' },
    p_submitter_email: email, p_submitter_name: null, p_submitter_relationship: null, p_submitter_notes: null });
  assert.equal(submitted.error, null);
  const handle = submitted.data.id;

  // A server without a product site refuses, naming the setting, and the confirmation can still be mailed.
  const siteless = await startExtraServer({ TOURVANE_PRODUCT_SITE_URL: '' });
  try {
    const unset = await call(siteless.url, null, 'send-venue-submission-verification', { submission_id: handle });
    assert.equal(unset.status, 503);
    assert.match(unset.body.error, /TOURVANE_PRODUCT_SITE_URL/);
  } finally {
    await siteless.stop();
  }

  // The body's address and name are not the function's to choose.
  const sent = await call(extra.url, null, 'send-venue-submission-verification', { submission_id: handle, submitter_email: 'victim@example.test', venue_name: 'Spam' });
  assert.equal(sent.status, 200, JSON.stringify(sent.body));
  assert.equal(await latestMail('victim@example.test'), undefined);
  const mail = await latestMail(email);
  assert.ok(mail.text_body.includes(name));
  const link = mail.text_body.match(/https?:\/\/\S+/)[0];
  assert.ok(link.startsWith(`${PRODUCT_SITE}/venues/verify?token=`), link);
  const again = await call(extra.url, null, 'send-venue-submission-verification', { submission_id: handle });
  assert.equal(again.status, 404, 'mailed once');

  const token = new URL(link).searchParams.get('token');
  const stored = (await service.from('venue_submissions').select('verification_hash').eq('id', handle).single()).data;
  assert.notEqual(stored.verification_hash, token, 'the secret is stored hashed');
  assert.match((await anonClient().rpc('public_verify_venue_submission', { p_token: handle })).error?.message ?? '', /not_found/);
  const verified = await anonClient().rpc('public_verify_venue_submission', { p_token: token });
  assert.equal(verified.error, null, verified.error?.message);
  assert.deepEqual(verified.data, { id: handle, kind: 'new_venue', venue_id: null });
  assert.match((await anonClient().rpc('public_verify_venue_submission', { p_token: token })).error?.message ?? '', /not_found/);
  const listed = (await chief.client.rpc('admin_list_venue_submissions', { p_status: 'pending' })).data.map((s) => s.id);
  assert.ok(listed.includes(handle));
});

test('an expired secret does not confirm', async () => {
  const submitted = await anonClient().rpc('public_submit_venue', { p_kind: 'new_venue', p_venue_id: null,
    p_proposed_data: { name: `Late ${tag()}`, city: 'Leeds' }, p_submitter_email: `late-${tag()}@b.co`,
    p_submitter_name: null, p_submitter_relationship: null, p_submitter_notes: null });
  const email = (await service.from('venue_submissions').select('submitter_email').eq('id', submitted.data.id).single()).data.submitter_email;
  assert.equal((await call(extra.url, null, 'send-venue-submission-verification', { submission_id: submitted.data.id })).status, 200);
  await service.from('venue_submissions').update({ verification_expires_at: new Date(Date.now() - 1000).toISOString() }).eq('id', submitted.data.id);
  const token = new URL((await latestMail(email)).text_body.match(/https?:\/\/\S+/)[0]).searchParams.get('token');
  assert.match((await anonClient().rpc('public_verify_venue_submission', { p_token: token })).error?.message ?? '', /not_found/);
});
