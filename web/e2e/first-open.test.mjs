// The first open of a day sheet on a new device (a fresh browser profile), in Chromium against the built front end
// and the running local backend: while the device's first pull of the day's schedule, notes and guests is held
// back by the network, their sections and the day's counts say they are loading, never that the day is empty;
// once the pull arrives the day's records show; a pull that fails leaves them saying that the read failed, with
// "Try again", never that the day is empty. At the desktop's window size and at a phone's, where long names of
// the artist, the tour and the day wrap rather than being cut, and the day card's selects are drawn light on it.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
/* global getComputedStyle -- the evaluated callbacks run inside the page */
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { localDay } from './support/days.mjs';
import { animationsSettled, shootBoth } from './support/screens.mjs';
import { LandingPage } from './landing-page.mjs';

const shared = useSite({ withBrowser: false });
const PASSWORD = 'first-open-1';
const ITEMS = ['Get-in Łódź', 'Soundcheck Αθήνα', 'Doors 東京', 'Headline set'];
const HELD = /\/rest\/v1\/(tourvane_schedule_items|tourvane_notes|guest_list_entries|tourvane_travel_info)(\?|$)/;

const DEVICES = [
  { name: 'desktop window', device: { viewport: { width: 1280, height: 800 } }, shot: 'first-open-day-sheet-1280' },
  {
    name: 'phone',
    device: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 },
    shot: 'first-open-day-sheet-390',
  },
];

/** Requests to the held tables wait until `release` is called; later ones pass at once. */
async function holdFirstPulls(context) {
  let release;
  const gate = new Promise((done) => (release = done));
  await context.route(HELD, async (route) => {
    await gate;
    await route.continue();
  });
  return release;
}

/** The element shows its whole text: nothing runs past its box or is cut off with an ellipsis. */
async function assertNotCut(locator) {
  const { overflow, text } = await locator.evaluate((element) => ({ overflow: element.scrollWidth - element.clientWidth, text: getComputedStyle(element).textOverflow }));
  assert.ok(overflow <= 0, `the text runs ${overflow} px past its box`);
  assert.notEqual(text, 'ellipsis');
}

/** Waits until `section` shows either of `texts` and answers the one it shows. */
async function firstShown(section, texts) {
  const shown = section.getByText(new RegExp(texts.map((text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('|'))).first();
  await shown.waitFor();
  return (await shown.innerText()).trim();
}

/** A new account's artist, tour and today's day with its schedule, a note and a guest, seeded through the backend. */
async function seededDay() {
  const backend = await readBackendEnv();
  const run = randomUUID().slice(0, 8);
  const email = uniqueEmail('first-open');
  const userId = await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Zofia Żak' });
  const artist = { id: randomUUID(), name: `Orkiestra Kameralna Wytwórnia Łódzka ${run}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artist.id, user_id: userId, role: 'admin' });
  const tourId = randomUUID();
  const dayId = randomUUID();
  await insertAsService(backend, 'tours', { id: tourId, name: `Jesienna Trasa Koncertowa ${run}`, artist_id: artist.id, artist_name: artist.name, status: 'active', home_country: 'PL' });
  await insertAsService(backend, 'tour_dates', { id: dayId, tour_id: tourId, date: localDay(0), name: `Klub Wytwórnia Scena Główna ${run}`, city: 'Łódź', country: 'PL', day_type: 'show_day' });
  const day = { tour_id: tourId, venue_id: dayId };
  for (const [index, title] of ITEMS.entries()) {
    const hour = String(12 + 2 * index).padStart(2, '0');
    await insertAsService(backend, 'tourvane_schedule_items', { id: randomUUID(), ...day, title, activity: title, start_time: `${hour}:00`, visibility_mode: 'everyone' });
  }
  await insertAsService(backend, 'tourvane_notes', { id: randomUUID(), ...day, section: 'general', content: 'Parking za halą', status: 'approved' });
  await insertAsService(backend, 'guest_list_entries', { id: randomUUID(), ...day, guest_name: 'Μαρία Παπαδοπούλου', plus_ones: 1, pass_type: 'guest_list', status: 'confirmed', visible_to: [] });
  return { email, artist, tourId };
}

// One account and its day, read by each test's own new device: the backend's copy is never changed.
let seeded;
before(async () => {
  seeded = await seededDay();
});

/** A fresh browser (a new device) of `device`, signed in as `email` and showing its home; `cut` runs first. */
async function signedInDevice(t, device, email, artist, cut = async () => {}) {
  const browser = await launchBrowser(device);
  await cut(browser.context);
  const page = await watchedPage(t, browser.context, { close: () => browser.close() });
  const landing = await new LandingPage(page, shared.site.url).open();
  await landing.fill({ email, password: PASSWORD });
  await landing.submitButton('Sign In').click();
  await page.getByText(artist.name).first().waitFor();
  return { browser, page };
}

for (const { name, device, shot } of DEVICES) {
  test(`a day sheet opened first on a new device (${name}) says it is loading until its records arrive`, async (t) => {
    const { email, artist, tourId } = seeded;
    const { browser, page } = await signedInDevice(t, device, email, artist);
    await assertNotCut(page.getByTestId('artist-tile-name').filter({ hasText: artist.name }));
    await animationsSettled(page);
    await shootBoth(page, shot.replace('day-sheet', 'home'), { fullPage: false });
    const release = await holdFirstPulls(browser.context);
    await moveWithinApp(page, `/tourvane-tour?tour=${tourId}`);

    const schedule = page.getByTestId('schedule-section');
    const notes = page.getByTestId('notes-section');
    const guests = page.getByTestId('guest-list-section');
    const travel = page.getByTestId('travel-info-section');
    if (name === 'phone') {
      assert.equal(await firstShown(schedule, ['Loading schedule...', 'No schedule yet']), 'Loading schedule...');
      await page.getByRole('tab', { name: /Notes/ }).click();
      assert.equal(await firstShown(notes, ['Loading notes...', 'No notes yet']), 'Loading notes...');
      await page.getByRole('tab', { name: /Contacts/ }).click();
      assert.equal(await firstShown(guests, ['Loading guests...', 'No guests yet']), 'Loading guests...');
      await page.getByRole('tab', { name: /Schedule/ }).click();
      await assertNotCut(page.getByTestId('compact-header').getByRole('heading', { level: 1 }));
      await assertNotCut(page.getByTestId('day-card').getByRole('heading', { level: 2 }));
    } else {
      const counts = page.getByTestId('day-counts');
      await counts.waitFor();
      assert.match(await counts.innerText(), /… schedule/, 'the schedule count waits for its records');
      assert.doesNotMatch(await counts.innerText(), /\b0 (schedule|notes|guests)\b/);
      assert.equal(await firstShown(schedule, ['Loading schedule...', 'No schedule yet']), 'Loading schedule...');
      assert.equal(await firstShown(notes, ['Loading notes...', 'No notes yet']), 'Loading notes...');
      assert.equal(await firstShown(guests, ['Loading guests...', 'No guests yet']), 'Loading guests...');
      assert.equal(await firstShown(travel, ['Loading travel info...', 'No travel info yet']), 'Loading travel info...');
      // Under the dark theme the light card's selects are drawn in the light scheme.
      for (const select of ['Day type', 'Country']) {
        assert.equal(await page.getByTestId('day-header').getByLabel(select).evaluate((element) => getComputedStyle(element).colorScheme), 'light');
      }
    }
    await shootBoth(page, `${shot}-loading`, { fullPage: false });

    release();
    for (const title of ITEMS) await schedule.getByText(title).waitFor();
    assert.equal(await schedule.getByText('No schedule yet').count(), 0);
    if (name !== 'phone') {
      await page.getByTestId('day-counts').getByText('4 schedule').waitFor();
      await notes.getByText('Parking za halą').waitFor();
      await guests.getByText('Μαρία Παπαδοπούλου').waitFor();
      // A day without travel says so once its pull has ended.
      await travel.getByText('No travel info yet').waitFor();
    }
    await shootBoth(page, shot, { fullPage: false });
  });
}

test('a first pull that fails leaves the day sheet saying its records could not be read, and Try again reads them', async (t) => {
  const { email, artist, tourId } = seeded;
  // From the sign-in on, the network drops every read of the day's tables until the user tries again.
  const { browser, page } = await signedInDevice(t, DEVICES[0].device, email, artist, (context) => context.route(HELD, (route) => route.abort('internetdisconnected')));
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}`);

  const schedule = page.getByTestId('schedule-section');
  const failed = (what) => `Could not load ${what}. Check your connection and try again.`;
  for (const [section, what, empty] of [
    [schedule, 'the schedule', 'No schedule yet'],
    [page.getByTestId('notes-section'), 'the notes', 'No notes yet'],
    [page.getByTestId('guest-list-section'), 'the guest list', 'No guests yet'],
    [page.getByTestId('travel-info-section'), 'the travel info', 'No travel info yet'],
  ]) {
    assert.equal(await firstShown(section, [failed(what), empty]), failed(what));
    await section.getByRole('button', { name: 'Try again' }).waitFor();
  }
  assert.doesNotMatch(await page.getByTestId('day-counts').innerText(), /\b0 (schedule|notes|guests)\b/);
  await shootBoth(page, 'first-open-day-sheet-failed-1280', { fullPage: false });

  await browser.context.unroute(HELD);
  await schedule.getByRole('button', { name: 'Try again' }).click();
  for (const title of ITEMS) await schedule.getByText(title).waitFor();
  await page.getByTestId('day-counts').getByText('4 schedule').waitFor();
  assert.equal(await schedule.getByText(failed('the schedule')).count(), 0);
});
