// What the budget tools' walks share: a signed-in page with its plain alerts collected, rows read from the
// backend once they arrive, a tour its owner administers, and light and dark screenshots.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdir } from 'node:fs/promises';
import { createConfirmedAccount, insertAsService, uniqueEmail, updateAsService } from './accounts.mjs';
import { LandingPage } from '../landing-page.mjs';
import { watchedPage } from './harness.mjs';

export const WALK_PASSWORD = 'budget-tools-1';
export const SHOT_DIR = process.env.TOURVANE_SCREENSHOT_DIR;

/** Rows of a REST path as the service reads them, once `ready` accepts them (writes arrive shortly). */
export async function serviceRowsWhen(backend, path, ready = (rows) => rows.length > 0) {
  const headers = { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` };
  let rows = [];
  for (let attempt = 0; attempt < 150; attempt++) {
    const response = await fetch(`${backend.BACKEND_URL}/rest/v1/${path}`, { headers });
    assert.equal(response.status, 200, `reading ${path}`);
    rows = await response.json();
    if (ready(rows)) return rows;
    await new Promise((done) => setTimeout(done, 100));
  }
  return rows;
}

/** A signed-in page whose plain alerts are accepted and kept; `alerts.seen(n)` resolves once n were shown. */
export async function signedInBudgetPage(t, site, context, email) {
  const page = await watchedPage(t, context);
  await page.setViewportSize({ width: 1280, height: 900 });
  const alerts = [];
  const waiting = [];
  alerts.seen = (count) => new Promise((resolve) => (alerts.length >= count ? resolve() : waiting.push({ count, resolve })));
  page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
    for (const waiter of waiting.filter((w) => alerts.length >= w.count)) waiter.resolve();
  });
  const landing = await new LandingPage(page, site.url).open();
  await landing.fill({ email, password: WALK_PASSWORD });
  await landing.submitButton('Sign In').click();
  await page.getByRole('navigation', { name: 'Main' }).waitFor({ timeout: 45000 });
  return { page, alerts };
}

/** An account with `role`, an artist it owns and administers, and a tour of that artist. */
export async function ownedTour(backend, tag, { role = 'user' } = {}) {
  const email = uniqueEmail(tag);
  const userId = await createConfirmedAccount(backend, { email, password: WALK_PASSWORD, fullName: 'Budget Tools' });
  if (role !== 'user') await updateAsService(backend, 'profiles', userId, { role });
  const artistId = randomUUID();
  const artistName = `Tools Band ${artistId.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: artistId, name: artistName, owner_email: email });
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artistId, user_id: userId, role: 'admin' });
  const tourId = randomUUID();
  const tourName = `Autumn Run ${tourId.slice(0, 4)}`;
  await insertAsService(backend, 'tours', {
    id: tourId, name: tourName, artist_id: artistId, artist_name: artistName, status: 'planning', start_date: '2026-09-01', end_date: '2026-09-05', created_by: email,
  });
  return { email, userId, artistId, artistName, tourId, tourName };
}

/** The page in dark (the default) and light mode, switched as the frame's theme button does. */
export async function lightAndDarkShots(page, name) {
  if (!SHOT_DIR) return;
  await mkdir(SHOT_DIR, { recursive: true });
  const setLightMode = (light) => page.evaluate(`localStorage.setItem('light_mode', '${light}');
    document.documentElement.classList.toggle('light-mode', ${light});
    window.dispatchEvent(new CustomEvent('themeChange', { detail: { lightMode: ${light} } }));`);
  await page.screenshot({ path: `${SHOT_DIR}/${name}-dark.png`, fullPage: true });
  await setLightMode(true);
  await page.screenshot({ path: `${SHOT_DIR}/${name}-light.png`, fullPage: true });
  await setLightMode(false);
}
