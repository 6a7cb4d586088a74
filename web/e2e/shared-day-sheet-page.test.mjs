// The read-only page a day-sheet share link opens, in Chromium against the running local backend: stored
// keys read as the day sheet's own words (a note's section "Green Room", a pass "Guest List", a journey
// "Plane"), never as the keys themselves, and the schedule's times stand in one column, so every item's
// title starts at the same place whatever its times, at 1280×800 and on a phone, in both themes.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
/* global document, getComputedStyle -- the evaluated callbacks run inside the page */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { insertAsService, readBackendEnv } from './support/accounts.mjs';
import { ownedTour, WALK_PASSWORD } from './support/budgetPages.mjs';
import { useSite, watchedPage } from './support/harness.mjs';

const shared = useSite();
const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;

async function shareLink(backend, email, tourId, dayId) {
  const signIn = await fetch(`${backend.BACKEND_URL}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' },
    body: JSON.stringify({ email, password: WALK_PASSWORD }),
  });
  assert.equal(signIn.status, 200, 'signing in on the backend');
  const { access_token: token } = await signIn.json();
  const sections = ['schedule', 'notes', 'venue', 'travel', 'accommodation', 'contacts', 'guests'];
  const created = await fetch(`${backend.BACKEND_URL}/functions/v1/share-daysheet-token`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_PUBLIC_KEY, authorization: `Bearer ${token}`, 'content-type': 'application/json' },
    body: JSON.stringify({
      action: 'create', tour_id: tourId, venue_ids: [dayId], password: null, is_locked: false, expires_in: '30d',
      share_options: Object.fromEntries(sections.map((name) => [`include_${name}`, true])),
    }),
  });
  assert.equal(created.status, 200, 'creating the link');
  return (await created.json()).url;
}

/** The left edge of each schedule item's title and the right edge of its times, and whether a time wrapped. */
function scheduleGeometry() {
  const heading = [...document.querySelectorAll('h3')].find((h) => h.textContent === 'Schedule');
  const rows = [...heading.nextElementSibling.querySelectorAll('.row')];
  return rows.map((row) => {
    const time = row.querySelector('.time');
    const title = row.querySelector('strong');
    const lineHeight = parseFloat(getComputedStyle(time).lineHeight) || parseFloat(getComputedStyle(time).fontSize) * 1.6;
    return {
      title: title.textContent,
      titleLeft: Math.round(title.getBoundingClientRect().left),
      timeWrapped: time.getBoundingClientRect().height > lineHeight * 1.5,
      overflows: row.scrollWidth > row.clientWidth + 1,
    };
  });
}

test('a shared day sheet names things in words and keeps its times in one column', async (t) => {
  const backend = await readBackendEnv();
  const { email, tourId } = await ownedTour(backend, 'shared-page');
  const dayId = randomUUID();
  await insertAsService(backend, 'tour_dates', { id: dayId, tour_id: tourId, date: '2026-09-02', name: 'Olympia', city: 'London', day_type: 'show_day' });
  const day = { tour_id: tourId, venue_id: dayId, tour_date_id: dayId, visibility_mode: 'everyone', visible_user_ids: [] };
  for (const [title, start, end] of [['Load in', '09:00', '12:30'], ['Soundcheck', '16:00', ''], ['Doors', '19:00', '19:30'], ['Curfew', '23:00', '']]) {
    await insertAsService(backend, 'tourvane_schedule_items', { id: randomUUID(), ...day, title, start_time: start, end_time: end || null });
  }
  await insertAsService(backend, 'tourvane_notes', { id: randomUUID(), ...day, section: 'green_room', content: 'Fruit and water', status: 'approved' });
  await insertAsService(backend, 'tourvane_travel_info', { id: randomUUID(), ...day, travel_type: 'flight', origin_name: 'LHR', destination_name: 'CDG' });
  await insertAsService(backend, 'guest_list_entries', { id: randomUUID(), tour_id: tourId, venue_id: dayId, guest_name: 'Ann Lee', plus_ones: 1, pass_type: 'guest_list', status: 'confirmed', visible_to: [] });
  const link = await shareLink(backend, email, tourId, dayId);

  const html = await (await fetch(link)).text();
  for (const words of ['Green Room', 'Pass:</span> Guest List', 'Type:</span> Plane']) assert.ok(html.includes(words), `shows ${words}`);
  for (const key of ['green_room', 'guest_list', '>flight<', '> flight<']) assert.ok(!html.includes(key), `no stored key ${key}`);

  const page = await watchedPage(t, shared.browser.context);
  for (const [label, size] of [['desktop', { width: 1280, height: 800 }], ['phone', { width: 390, height: 844 }]]) {
    await page.setViewportSize(size);
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.goto(link);
      const rows = await page.evaluate(scheduleGeometry);
      assert.deepEqual(rows.map((row) => row.title), ['Load in', 'Soundcheck', 'Doors', 'Curfew'], 'the schedule in time order');
      assert.equal(new Set(rows.map((row) => row.titleLeft)).size, 1, `${label}: every title starts at one place ${JSON.stringify(rows)}`);
      assert.deepEqual(rows.filter((row) => row.timeWrapped || row.overflows), [], `${label}: no time wraps and no row overflows`);
      if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/shared-day-sheet-${label}-${scheme}.png`, fullPage: true });
    }
  }
});
