// Two tabs of the plain browser on one account, in Chromium against the built front end and the running local
// backend: they share the browser store, so one drains its queue at a time. Tab 2 renames a tour while tab 1's
// rename of it is still on its way to the backend (held here): no conflict is shown in either tab, both
// renames reach the backend in the order they were made, and each tab shows the other's confirmed names.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail, updateAsService } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';

const shared = useSite();
const PASSWORD = 'two-tabs-pass-1';

/** What the header's sync pill says while anything is queued, sent or refused (hidden once all is sent). */
const PILL = /queued|Syncing|sync failure/;

/** A tab of the shared browser, signed in and on the tour's dashboard. */
async function tabOnTour(t, email, tourId, name, { clock = false } = {}) {
  const page = await watchedPage(t, shared.browser.context);
  // Tab 1's clock stands still while its write is held, so that its request's own time limit never runs out.
  if (clock) await page.clock.install();
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, shared.site.url, email, PASSWORD);
  await moveWithinApp(page, `/tour-dashboard?id=${tourId}&stay=true`);
  await page.getByRole('heading', { name }).waitFor();
  return page;
}

/** Whether the page's drain waits for the lock on sending that the tabs share (the platform's lock manager). */
function drainWaiting(page) {
  return page.evaluate(async () => ((await navigator.locks?.query?.())?.pending ?? []).some((lock) => lock.name?.endsWith(':replay')));
}

/** Renames the tour on the page; the rename shows once it is saved (online: sent, `shown` false: not waited for). */
async function rename(page, name, { shown = true } = {}) {
  await page.getByTitle('Click to rename tour').click();
  await page.getByLabel('Tour name').fill(name);
  await page.getByLabel('Tour name').press('Enter');
  if (shown) await page.getByRole('heading', { name }).waitFor();
}

test('a tab edits while the other tab’s write is in flight: no conflict, both land, each tab sees the other’s', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('two-tabs');
  const userId = await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Tess Tabs' });
  // The dashboard renames tours for administrators.
  await updateAsService(backend, 'profiles', userId, { role: 'admin' });
  const artistId = randomUUID();
  const artistName = `Two Tabs ${artistId.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: artistId, name: artistName, owner_email: email });
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artistId, user_id: userId, role: 'admin' });
  const tourId = randomUUID();
  const first = `Spring Run ${tourId.slice(0, 4)}`;
  await insertAsService(backend, 'tours', { id: tourId, name: first, artist_id: artistId, artist_name: artistName, status: 'planning', start_date: '2027-04-01', end_date: '2027-04-10' });

  const one = await tabOnTour(t, email, tourId, first, { clock: true });
  const two = await tabOnTour(t, email, tourId, first);

  // Tab 1's write of the tour is held on its way until tab 2 has renamed the tour too.
  const sent = [];
  let heldOne;
  const oneHeld = new Promise((resolve) => (heldOne = resolve));
  let release;
  const released = new Promise((resolve) => (release = resolve));
  const isTours = (url) => new URL(url).pathname === '/rest/v1/tours';
  await one.route(isTours, async (route) => {
    const request = route.request();
    if (request.method() === 'GET' || request.method() === 'HEAD') return route.continue();
    sent.push(['tab 1', request.postData() ?? '']);
    heldOne();
    await released;
    await route.continue();
  });
  two.on('request', (request) => {
    if (isTours(request.url()) && !['GET', 'HEAD'].includes(request.method())) sent.push(['tab 2', request.postData() ?? '']);
  });

  const byOne = `Summer Run ${tourId.slice(0, 4)}`;
  await rename(one, byOne);
  await oneHeld;
  await one.clock.pauseAt((await one.evaluate(() => Date.now())) + 1000);
  const byTwo = `Autumn Run ${tourId.slice(0, 4)}`;
  await rename(two, byTwo, { shown: false });
  // Tab 2's drain starts: it waits for the tabs' lock on sending while tab 1's send is under way (or, without
  // that lock, sends at once).
  while (!sent.some(([tab]) => tab === 'tab 2') && !(await drainWaiting(two))) await two.waitForTimeout(50);
  release();
  await one.clock.resume();
  await two.getByRole('heading', { name: byTwo }).waitFor();

  // Both renames reached the backend, tab 1's first; the backend keeps tab 2's, the later one.
  await eventually(backend, `tours?id=eq.${tourId}&select=name`, (rows) => rows[0]?.name === byTwo);
  for (const page of [one, two]) await page.getByRole('button', { name: PILL }).waitFor({ state: 'detached' });
  // Whichever tab's drain carried it (the tabs share one queue), each rename went once, tab 1's first.
  assert.deepEqual(
    sent.map(([, body]) => [byOne, byTwo].find((name) => body.includes(name)) ?? body),
    [byOne, byTwo],
  );
  // No conflict was kept for the user to settle, and each tab shows the other's confirmed name.
  for (const page of [one, two]) {
    assert.equal(await page.getByRole('dialog', { name: /Sync Conflicts/ }).count(), 0, 'no conflict dialog');
    await page.getByRole('heading', { name: byTwo }).waitFor();
  }

  // And tab 2 sees tab 1's next confirmed rename.
  const again = `Winter Run ${tourId.slice(0, 4)}`;
  await rename(one, again);
  await eventually(backend, `tours?id=eq.${tourId}&select=name`, (rows) => rows[0]?.name === again);
  await two.getByRole('heading', { name: again }).waitFor();
  for (const page of [one, two]) await page.getByRole('button', { name: PILL }).waitFor({ state: 'detached' });
});
