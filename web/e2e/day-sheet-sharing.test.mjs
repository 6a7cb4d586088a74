// Day-sheet templates, share links, broadcasts and the Today view in Chromium against the built front end and
// the running local backend: an administrator saves a 3-item template and applies it to a 4-day range (12
// items), shares today's sheet with a blank password (sent as null), opens the link (an "everyone" item
// shows, a "selected_users" one does not), sees "1 view", revokes it (404); broadcasts through a second
// server with a fake push provider on loopback (no devices, then the two members' devices, never the
// sender's); the Today view shows 3 approved and 1 pending guest and exports its A4 PDF.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { exportedShown, watchedExport } from './support/exportProgress.mjs';
import { pdfWords } from './support/pdfText.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { startExtraServer, startFakeProvider } from '../../backend/tests/features/support/extraServer.mjs';
import { localDay } from './support/days.mjs';
import { shootBoth } from './support/screens.mjs';

const shared = useSite();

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

test('templates, share links, broadcasts and the Today view', async (t) => {
  const backend = await readBackendEnv();
  const run = randomUUID().slice(0, 8);
  const adminEmail = uniqueEmail('dss-admin');
  const adminId = await createConfirmedAccount(backend, { email: adminEmail, password: 'admin-pass-1', fullName: 'Ada Admin' });
  const crew = [];
  for (const tag of ['dss-viewer', 'dss-crew']) {
    const email = uniqueEmail(tag);
    crew.push({ email, id: await createConfirmedAccount(backend, { email, password: 'crew-pass-1', fullName: tag }) });
  }
  const artist = { id: randomUUID(), name: `Beacon ${run}`, owner_email: adminEmail };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artist.id, user_id: adminId, role: 'admin' });
  const tourId = randomUUID();
  await insertAsService(backend, 'tours', { id: tourId, name: 'Beacon Tour', artist_id: artist.id, artist_name: artist.name, status: 'active', home_country: 'FR' });
  for (const member of crew) await insertAsService(backend, 'tour_members', { id: randomUUID(), tour_id: tourId, user_id: member.id, tour_role: 'viewer' });
  const dayIds = [0, 1, 2, 3].map(() => randomUUID());
  for (const [index, id] of dayIds.entries()) {
    await insertAsService(backend, 'tour_dates', { id, tour_id: tourId, date: localDay(index), name: index === 0 ? 'Paris Arena' : `Show ${index}`, city: 'Paris', country: 'FR', day_type: 'show_day' });
  }
  const today = { tour_id: tourId, venue_id: dayIds[0], tour_date_id: dayIds[0] };
  await insertAsService(backend, 'tourvane_schedule_items', { id: randomUUID(), ...today, title: 'Press call', start_time: '11:00', visibility_mode: 'everyone', visible_user_ids: [] });
  await insertAsService(backend, 'tourvane_schedule_items', { id: randomUUID(), ...today, title: 'Private dinner', start_time: '20:00', visibility_mode: 'selected_users', visible_user_ids: [crew[0].id] });
  await insertAsService(backend, 'tourvane_venue_details', { id: randomUUID(), ...today, address: '8 Boulevard de Bercy', phone: '+33 1 40 02 60 60', visibility_mode: 'everyone' });
  for (const [name, status] of [['Ann', 'confirmed'], ['Bo', 'confirmed'], ['Cy', 'confirmed'], ['Di', 'pending']]) {
    await insertAsService(backend, 'guest_list_entries', { id: randomUUID(), ...today, guest_name: name, status, plus_ones: 0, visible_to: [] });
  }
  const headers = { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` };
  const rows = async (path) => (await fetch(`${backend.BACKEND_URL}/rest/v1/${path}`, { headers })).json();

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1360, height: 1000 });
  await signIn(page, shared.site.url, adminEmail, 'admin-pass-1');
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}`);
  await page.getByTestId('day-header').waitFor();

  // A template of three items.
  const schedule = page.getByTestId('schedule-section');
  await schedule.getByRole('button', { name: 'Templates' }).click();
  await page.getByRole('menuitem', { name: 'Manage Templates' }).click();
  await page.getByText('No templates yet. Create one to save a recurring day-sheet schedule.').waitFor();
  await page.getByRole('button', { name: 'New Template' }).click();
  await page.getByLabel('Template Name').fill('Arena day');
  await page.getByRole('button', { name: 'Add Item' }).click();
  await page.getByRole('button', { name: 'Add Item' }).click();
  const items = page.getByTestId('template-item');
  for (const [index, [title, start]] of [['Load in', '10:00'], ['Soundcheck', '16:00'], ['Doors', '19:00']].entries()) {
    await items.nth(index).getByLabel('Title').fill(title);
    await items.nth(index).getByLabel('Start').fill(start);
  }
  await shootBoth(page, 'templates-editor', { fullPage: false });
  await page.getByRole('button', { name: 'Save Template' }).click();
  await page.getByTestId('template-card').filter({ hasText: '3 items' }).waitFor();
  await page.keyboard.press('Escape');

  // Applied to a four-day range.
  await schedule.getByRole('button', { name: 'Templates' }).click();
  await page.getByRole('menuitem', { name: 'Apply Template' }).click();
  await page.getByRole('radio', { name: /Arena day/ }).check();
  await page.getByRole('radio', { name: /Show range/ }).check();
  await page.getByLabel('To', { exact: true }).fill(localDay(3));
  await page.getByText('4 shows in range').waitFor();
  await page.getByRole('button', { name: 'Apply to 4 shows' }).click();
  await page.getByRole('status').filter({ hasText: 'Added 12 items across 4 shows.' }).waitFor();
  await shootBoth(page, 'apply-template', { fullPage: false });
  const applied = await rows(`tourvane_schedule_items?tour_id=eq.${tourId}&title=in.(Load%20in,Soundcheck,Doors)&select=venue_id`);
  assert.equal(applied.length, 12);
  assert.deepEqual([...new Set(applied.map((row) => row.venue_id))].sort(), [...dayIds].sort());
  await page.getByRole('button', { name: 'Close', exact: true }).first().click();

  // A share link of today with a blank password.
  await page.getByRole('button', { name: 'Share Live Link' }).click();
  await page.getByText('No active shares yet.').waitFor();
  // A password shorter than 8 characters cannot be sent; the form says so.
  await page.getByLabel('Password (optional)').fill('seven77');
  await page.getByText('At least 8 characters.', { exact: false }).waitFor();
  assert.equal(await page.getByRole('button', { name: 'Generate share link' }).isDisabled(), true, 'a short password is not sent');
  await page.getByLabel('Password (optional)').fill('   ');
  const createRequest = page.waitForRequest((request) => request.url().endsWith('/functions/v1/share-daysheet-token') && request.postDataJSON()?.action === 'create');
  await page.getByRole('button', { name: 'Generate share link' }).click();
  assert.equal((await createRequest).postDataJSON().password, null);
  const link = await page.getByLabel('Share link').inputValue();
  assert.match(link, /\/share\/day-sheet\/[A-Za-z0-9_-]{43}$/);
  await page.getByTestId('active-share').filter({ hasText: '0 views' }).waitFor();
  await shootBoth(page, 'share-created', { fullPage: false });
  const shared_ = await fetch(link);
  assert.equal(shared_.status, 200);
  const html = await shared_.text();
  assert.ok(html.includes('Press call') && html.includes('Soundcheck'), 'the everyone item shows');
  assert.ok(!html.includes('Private dinner'), 'the selected-users item does not');
  await page.keyboard.press('Escape');
  await page.getByRole('button', { name: 'Share Live Link' }).click();
  await page.getByTestId('active-share').filter({ hasText: '1 view' }).waitFor();
  await shootBoth(page, 'share-list', { fullPage: false });
  await page.getByRole('button', { name: 'Revoke this share' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Revoke' }).click();
  await page.getByText('No active shares yet.').waitFor();
  assert.equal((await fetch(link)).status, 404);
  await page.keyboard.press('Escape');

  // Broadcasts go to a second server carrying the fake push provider.
  await page.route('**/functions/v1/send-push', async (route) => {
    const response = await route.fetch({ url: `${extra.url}/functions/v1/send-push` });
    await route.fulfill({ response });
  });
  await page.getByRole('button', { name: 'Broadcast' }).click();
  await page.getByRole('button', { name: 'Send broadcast' }).click();
  await page.getByText('No devices registered on this tour yet.').waitFor();
  for (const userId of [adminId, ...crew.map((member) => member.id)]) {
    await insertAsService(backend, 'device_push_tokens', { id: randomUUID(), user_id: userId, token: `device-${userId}`, platform: 'ios' });
  }
  await page.getByLabel('Broadcast message').fill('x'.repeat(205));
  assert.equal((await page.getByLabel('Broadcast message').inputValue()).length, 200);
  await page.getByText('200/200 characters').waitFor();
  await page.getByLabel('Broadcast message').fill('');
  await shootBoth(page, 'broadcast', { fullPage: false });
  await page.getByRole('button', { name: 'Send broadcast' }).click();
  await page.getByText('Broadcast sent!').waitFor();
  const sent = provider.requests.at(-1).body;
  assert.equal(sent.body, 'Update · Paris Arena');
  assert.deepEqual(sent.tokens.map((entry) => entry.token).sort(), crew.map((member) => `device-${member.id}`).sort());

  // The Today view and its PDF.
  await page.getByRole('link', { name: 'Today View' }).click();
  await page.getByRole('heading', { name: 'TODAY' }).waitFor();
  await page.getByText('✅ 3 approved').waitFor();
  await page.getByText('⏳ 1 pending approval').waitFor();
  await page.getByText('Press call').waitFor();
  assert.equal(await page.getByText('Private dinner').count(), 0);
  await shootBoth(page, 'today-view', { fullPage: false });
  const download = page.waitForEvent('download');
  await watchedExport(page, () => page.getByRole('button', { name: 'Export PDF' }).click(), { progress: 'Generating PDF...', button: 'Exporting...' });
  const file = await download;
  assert.equal(file.suggestedFilename(), `Today - Paris Arena - ${localDay(0)}.pdf`);
  await exportedShown(page, file.suggestedFilename());
  assert.ok((await pdfWords(await file.path())).includes('3 approved guests'), 'the PDF prints the approved guests');

  // A tour without a show today.
  const quietTour = randomUUID();
  await insertAsService(backend, 'tours', { id: quietTour, name: 'Quiet Tour', artist_id: artist.id, artist_name: artist.name, status: 'active' });
  await insertAsService(backend, 'tour_dates', { id: randomUUID(), tour_id: quietTour, date: localDay(-1), name: 'Yesterday Hall', city: 'Lille', day_type: 'show_day' });
  await moveWithinApp(page, `/tourvane-today?id=${quietTour}`);
  await page.getByRole('heading', { name: 'No Show Today' }).waitFor();
  await shootBoth(page, 'today-no-show', { fullPage: false });
});
