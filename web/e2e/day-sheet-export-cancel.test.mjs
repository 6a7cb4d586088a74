// A day-sheet export under way can always be abandoned, in Chromium against the built front end and the running
// local backend: the artist's logo is a stored file whose download the test holds unanswered, so the export waits
// at its first step until the user gives up with Cancel, Escape or the dialog's close button.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { collectMessages } from './support/feedback.mjs';

const shared = useSite();

const WAYS_OUT = [
  { name: 'Cancel', leave: (page, dialog) => dialog.getByRole('button', { name: 'Cancel' }).click() },
  { name: 'Escape', leave: (page) => page.keyboard.press('Escape') },
  { name: 'the close button', leave: (page, dialog) => dialog.getByRole('button', { name: 'Close' }).click() },
];

test('Day sheet: a PDF export that does not finish is abandoned by every way out of its dialog', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('ds-cancel');
  const userId = await createConfirmedAccount(backend, { email, password: 'cancel-pass-1', fullName: 'Cal Cancel' });
  const held = `held-${randomUUID()}.png`;
  const artist = { id: randomUUID(), name: `Held Logo ${randomUUID().slice(0, 8)}`, owner_email: email, logo_url: `${backend.BACKEND_URL}/storage/v1/object/public/artist-logos/${held}` };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artist.id, user_id: userId, role: 'admin' });
  const tourId = randomUUID();
  const dayId = randomUUID();
  await insertAsService(backend, 'tours', { id: tourId, name: 'Held Tour', artist_id: artist.id, artist_name: artist.name, status: 'active', home_country: 'GB' });
  await insertAsService(backend, 'tour_dates', { id: dayId, tour_id: tourId, date: '2025-07-02', name: 'Lantern Hall', city: 'Leeds', country: 'GB', day_type: 'show_day' });
  await insertAsService(backend, 'tourvane_schedule_items', { id: randomUUID(), tour_id: tourId, venue_id: dayId, title: 'Doors', start_time: '19:00', visibility_mode: 'everyone' });

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 800 });
  // Every request for the logo is held: the export cannot get past its first step.
  const heldRequests = [];
  await page.route(`**/${held}**`, (route) => heldRequests.push(route));
  const alerts = await collectMessages(page);
  let downloads = 0;
  page.on('download', () => downloads++);
  await signIn(page, shared.site.url, email, 'cancel-pass-1');
  await moveWithinApp(page, `/tourvane-tour?tourId=${tourId}&date=2025-07-02`);
  await page.getByTestId('schedule-section').getByText('Doors').waitFor();

  const dialog = page.getByTestId('export-day-dialog');
  for (const way of WAYS_OUT) {
    await page.getByRole('button', { name: 'Export Daysheet' }).click();
    await dialog.getByRole('button', { name: 'Export PDF' }).click();
    await dialog.getByRole('button', { name: 'Generating PDF...' }).waitFor();
    await way.leave(page, dialog);
    await dialog.waitFor({ state: 'hidden', timeout: 5000 }).catch(() => assert.fail(`${way.name} did not close the dialog of a running export`));
    // Opened again, the dialog offers a fresh export: the abandoned one is over.
    await page.getByRole('button', { name: 'Export Daysheet' }).click();
    await dialog.getByRole('button', { name: 'Export PDF' }).waitFor();
    assert.equal(await dialog.getByRole('button', { name: 'Export PDF' }).isEnabled(), true, way.name);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
  }
  assert.ok(heldRequests.length > 0, 'the export asked for the logo');
  assert.deepEqual(alerts.errors, [], 'an abandoned export is no failure');
  assert.equal(downloads, 0);
  for (const route of heldRequests) await route.abort().catch(() => undefined);
});
