// The front end in a phone's browser (a phone's user agent, touch, a 390 × 844 window) against the built front end
// and the running local backend: a swipe from the left edge goes back, and pulling home down from its top runs the
// full synchronisation behind its indicator; the artist's owner without a membership row opens the budget.
// Screenshots of the pages this round changed, at the phone's size.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
/* global document, window, getComputedStyle -- the evaluated callbacks run inside the page */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { animationsSettled, shootBoth } from './support/screens.mjs';
import { LandingPage } from './landing-page.mjs';

const shared = useSite({ withBrowser: false });
const PASSWORD = 'phone-pass-1';
const PHONE = {
  userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1',
  viewport: { width: 390, height: 844 },
  hasTouch: true,
  isMobile: true,
  deviceScaleFactor: 2,
};

/** A finger on the screen through Chromium's own touch input, moved in steps as a real one would be. */
async function finger(page) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  return {
    async drag(from, to, { release = true } = {}) {
      await send('touchStart', [{ x: from[0], y: from[1] }]);
      for (let step = 1; step <= 8; step++) {
        await send('touchMove', [{ x: from[0] + ((to[0] - from[0]) * step) / 8, y: from[1] + ((to[1] - from[1]) * step) / 8 }]);
      }
      if (release) await send('touchEnd', []);
    },
    release: () => send('touchEnd', []),
  };
}

test('a phone browser: swipe back from the left edge, pull home to synchronise', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('phone');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Pat Phone' });
  const artist = { id: randomUUID(), name: `Pocket Band ${randomUUID().slice(0, 8)}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  // The artist's owner, without a membership row of the artist.
  const tour = { id: randomUUID(), name: `Pocket Run ${randomUUID().slice(0, 4)}` };
  await insertAsService(backend, 'tours', {
    id: tour.id, name: tour.name, artist_id: artist.id, artist_name: artist.name, status: 'planning', start_date: '2026-06-01', end_date: '2026-06-04', created_by: email,
  });

  const phone = await launchBrowser(PHONE);
  const page = await watchedPage(t, phone.context, { close: () => phone.close() });
  const syncs = [];
  page.on('console', (message) => {
    if (message.text().includes('[SyncEngine] Full data sync completed successfully')) syncs.push(Date.now());
  });
  const landing = await new LandingPage(page, shared.site.url).open();
  await landing.fill({ email, password: PASSWORD });
  await landing.submitButton('Sign In').click();
  // A narrow window: the header's entries sit behind the menu button.
  await page.getByRole('button', { name: 'Open menu' }).waitFor();
  await page.getByText(artist.name).waitFor();
  assert.equal(await page.evaluate(() => navigator.userAgent.includes('iPhone') && 'ontouchstart' in window), true);

  // Swipe back: the browser's own edge-swipe navigation is off, so the page's gesture is what goes back. A swipe
  // that starts too far in does nothing; one from the edge returns home.
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).overscrollBehaviorX), 'none');
  await moveWithinApp(page, '/privacy');
  await page.getByRole('heading', { name: 'Privacy Policy' }).waitFor();
  const hand = await finger(page);
  await hand.drag([60, 400], [300, 410]);
  assert.equal(new URL(page.url()).pathname, '/privacy', 'a swipe from the middle is no Back');
  await hand.drag([8, 400], [300, 420]);
  await page.waitForURL(shared.site.url + '/');
  await page.getByText(artist.name).waitFor();
  // One step back only: the browser's own edge swipe does not go back a second time.
  await new Promise((done) => setTimeout(done, 1000));
  assert.equal(new URL(page.url()).pathname, '/');

  // Pull to refresh: the indicator follows the finger, and letting go past it runs the full synchronisation.
  await page.waitForFunction(() => window.scrollY === 0);
  const before = syncs.length;
  await hand.drag([195, 150], [195, 450], { release: false });
  const indicator = page.getByTestId('pull-refresh-indicator');
  await page.getByRole('status', { name: 'Release to refresh' }).waitFor();
  assert.equal(await indicator.evaluate((node) => node.style.height), '120px');
  await shootBoth(page, 'phone-pull-to-refresh', { fullPage: false });
  await hand.release();
  for (let waited = 0; syncs.length === before && waited < 60_000; waited += 100) await new Promise((done) => setTimeout(done, 100));
  assert.ok(syncs.length > before, 'letting go ran the full synchronisation');
  await indicator.waitFor({ state: 'detached' });

  // The pages this round changed, at the phone's size.
  await animationsSettled(page);
  await shootBoth(page, 'phone-home', { fullPage: false });
  await moveWithinApp(page, '/on-the-road');
  await page.getByText('Diagnostics', { exact: true }).waitFor();
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390, 'the diagnostics box fits the phone');
  await shootBoth(page, 'phone-road-list');
  // The owner without a membership row passes the module gate and sees the budget, not "Access Denied".
  await moveWithinApp(page, `/tour-budget?id=${tour.id}`);
  await page.getByRole('heading', { name: `${tour.name} - Budget` }).waitFor();
  assert.equal(await page.getByText('Access Denied').count(), 0);
  await shootBoth(page, 'phone-budget', { fullPage: false });
  // The small toast store's own viewport stands at the top of a narrow window.
  await moveWithinApp(page, '/profile');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  const stored = page.locator('[data-store-toast]').filter({ hasText: 'Profile updated successfully' });
  await stored.waitFor();
  const box = await stored.boundingBox();
  assert.ok(box && box.y < 100, 'a store toast stands at the top of a narrow window');
  await shootBoth(page, 'phone-profile-toast', { fullPage: false });
});
