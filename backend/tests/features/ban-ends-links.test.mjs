// A ban ends every link the banned account handed out, as it ends its calendar
// feed: its share links (day sheets, budgets) and the storage links it signed.
// Lifting the ban brings none of them back; links other people made of the
// same records keep working.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { backendUrl, must, serviceClient, signedInUser, uid } from './support/backend.mjs';

const service = serviceClient();

const status = (url) => fetch(url).then(async (response) => {
  await response.arrayBuffer();
  return response.status;
});

// The links one user makes of the tour: a day sheet's, a budget's and a stored file's.
async function linksOf(user, tourId, ids) {
  const share = async (functionName, body) => {
    const { data, error } = await user.client.functions.invoke(functionName, {
      body: { action: 'create', tour_id: tourId, password: null, is_locked: false, expires_in: '30d', ...body },
    });
    assert.equal(error, null, functionName);
    return data.url;
  };
  const bucket = user.client.storage.from('uploads');
  const path = `${tourId}/${randomUUID()}-plan.pdf`;
  assert.equal((await bucket.upload(path, Buffer.from('%PDF-1.4'), { contentType: 'application/pdf' })).error, null);
  const signed = await bucket.createSignedUrl(path, 3600);
  assert.equal(signed.error, null);
  return {
    'day sheet share': await share('share-daysheet-token', { venue_ids: [ids.day], share_options: { include_schedule: true } }),
    'budget share': await share('share-budget-token', { scenario_id: ids.scenario, share_options: {} }),
    'signed file': signed.data.signedUrl,
  };
}

test("a ban ends the account's share links and signed file links for good; others' links stay", async () => {
  const [banned, colleague] = await Promise.all([signedInUser('ban-links'), signedInUser('ban-links-colleague')]);
  const artist = { id: uid(), name: `Ban links ${uid()}`, owner_email: banned.email };
  const tourId = uid();
  const ids = { day: uid(), scenario: uid() };
  await must(service.from('artists').insert(artist), 'artist');
  await must(service.from('tours').insert({ id: tourId, name: 'Ban tour', artist_id: artist.id, artist_name: artist.name, budget_currency: 'GBP' }), 'tour');
  await must(service.from('artist_members').insert({ id: uid(), artist_id: artist.id, user_id: colleague.id, role: 'admin' }), 'colleague');
  await must(service.from('tour_dates').insert({ id: ids.day, tour_id: tourId, date: '2027-06-14', name: 'Paris Arena', city: 'Paris', day_type: 'show_day' }), 'day');
  await must(service.from('budgets').insert({ id: ids.scenario, tour_id: tourId, name: 'Default Budget', is_default: true }), 'scenario');

  const theirs = await linksOf(banned, tourId, ids);
  const others = await linksOf(colleague, tourId, ids);
  const admin = service.auth.admin;
  const steps = [
    ['before the ban', async () => {}, 200],
    ['banned', async () => assert.equal((await admin.updateUserById(banned.id, { ban_duration: '24h' })).error, null), 404],
    ['the ban lifted', async () => assert.equal((await admin.updateUserById(banned.id, { ban_duration: 'none' })).error, null), 404],
  ];
  for (const [when, step, expected] of steps) {
    await step();
    for (const [what, url] of Object.entries(theirs)) {
      const answered = await status(url);
      if (expected === 200) assert.equal(answered, 200, `${what}, ${when}`);
      else assert.ok(answered >= 400 && answered < 500, `${what}, ${when}: ${answered}`);
    }
    for (const [what, url] of Object.entries(others)) assert.equal(await status(url), 200, `the colleague's ${what}, ${when}`);
  }
});
