// The day-sheet module's home and the home page's calendar in Chromium against the built front end and
// the running local backend: a user without a module grant sees the locked notice; a granted member sees
// a tour that ended 6 days ago under "Current" and one that ended 7 days ago under "Previous"; an
// administrator creates a tour for a new artist and is offered the modules with Tourvane as the current
// one; the calendar marks two artists' shows on one day "CLASH", keeps an all-day event on its days and
// hands out a feed link whose body holds the user's dates.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
/* global document -- the evaluated callbacks run inside the page */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail, updateAsService } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { shootBoth } from './support/screens.mjs';
import { localDay } from './support/days.mjs';
import { collectMessages } from './support/feedback.mjs';

const shared = useSite();

/** A new user who administers a new artist (named `artistWord` and a run suffix) with one active tour in GB. */
async function adminWithTour(backend, { label, fullName, artistWord }) {
  const email = uniqueEmail(`ds-${label}`);
  const password = `${label}-pass-1`;
  const userId = await createConfirmedAccount(backend, { email, password, fullName });
  const artist = { id: randomUUID(), name: `${artistWord} ${randomUUID().slice(0, 8)}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artist.id, user_id: userId, role: 'admin' });
  const tourId = randomUUID();
  await insertAsService(backend, 'tours', { id: tourId, name: `${artistWord} Tour`, artist_id: artist.id, artist_name: artist.name, status: 'active', home_country: 'GB' });
  return { email, password, artist, tourId };
}

test('Tourvane: locked without a grant, current and previous tours, creating a tour for a new artist', async (t) => {
  const backend = await readBackendEnv();
  const run = randomUUID().slice(0, 8);
  const memberEmail = uniqueEmail('ds-member');
  await createConfirmedAccount(backend, { email: memberEmail, password: 'member-pass-1', fullName: 'Mo Member' });
  const adminEmail = uniqueEmail('ds-admin');
  const adminId = await createConfirmedAccount(backend, { email: adminEmail, password: 'admin-pass-1', fullName: 'Ada Admin' });
  await updateAsService(backend, 'profiles', adminId, { role: 'admin' });

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 860 });
  await signIn(page, shared.site.url, memberEmail, 'member-pass-1');
  await moveWithinApp(page, '/tourvane');
  await page.getByTestId('tourvane-locked').waitFor();
  await shootBoth(page, 'tourvane-locked', { fullPage: false });

  // A grant for the module, and two tours linked to it.
  const artist = { id: randomUUID(), name: `Lanterns ${run}`, owner_email: uniqueEmail('owner') };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artist_permissions', {
    id: randomUUID(), artist_id: artist.id, artist_name: artist.name, user_email: memberEmail, permission_level: 'viewer', allowed_modules: ['tourvane'],
  });
  for (const [name, end] of [['Six Days Ago', localDay(-6)], ['Seven Days Ago', localDay(-7)]]) {
    const id = randomUUID();
    await insertAsService(backend, 'tours', { id, name, artist_id: artist.id, artist_name: artist.name, start_date: localDay(-20), end_date: end, status: 'active' });
    await insertAsService(backend, 'tour_module_links', { id: randomUUID(), tour_id: id, module_name: 'tourvane' });
  }
  const card = page.getByTestId('tourvane-artist-card').filter({ hasText: artist.name });
  for (let attempt = 0; attempt < 30 && !(await card.isVisible()); attempt++) {
    await moveWithinApp(page, '/privacy');
    await moveWithinApp(page, '/tourvane');
    await card.waitFor({ timeout: 1000 }).catch(() => undefined);
  }
  await card.click();
  await page.getByRole('tab', { name: 'Current (1)' }).waitFor();
  assert.ok(await page.getByTestId('tourvane-tour-card').filter({ hasText: 'Six Days Ago' }).isVisible());
  await shootBoth(page, 'tourvane-tours', { fullPage: false });
  await page.getByRole('tab', { name: 'Previous (1)' }).click();
  await page.getByTestId('tourvane-tour-card').filter({ hasText: 'Seven Days Ago' }).waitFor();

  // An administrator creates a tour for a new artist.
  const adminPage = await watchedPage(t, shared.browser.context);
  await adminPage.setViewportSize({ width: 1280, height: 860 });
  await signIn(adminPage, shared.site.url, adminEmail, 'admin-pass-1');
  await moveWithinApp(adminPage, '/tourvane');
  const zed = `Zed ${run}`;
  // The administrator sees the artists of every tour linked to the module, this walk's among them, once the
  // first synchronisation has brought them; until then the module looks empty and offers "Create Tour", which
  // the arriving artists replace. So the walk waits for its own artist, as a user waits for the list, and
  // creates from that artist's list.
  await adminPage.getByTestId('tourvane-artist-card').filter({ hasText: artist.name }).click({ timeout: 120000 });
  await adminPage.getByRole('button', { name: 'New Tour' }).click();
  await adminPage.getByLabel('Tour Name').fill('Zed Summer');
  await adminPage.locator('#module-tour-artist').fill(zed);
  await adminPage.getByLabel('Start Date').fill(localDay(30));
  await adminPage.getByRole('dialog').getByRole('button', { name: 'Create Tour' }).click();
  await adminPage.getByText('(Current module)').waitFor();
  const currentRow = adminPage.getByRole('dialog').locator('*', { hasText: '(Current module)' }).last();
  assert.match(await currentRow.evaluate((node) => node.parentElement?.textContent ?? ''), /Tourvane/);
  await shootBoth(adminPage, 'tourvane-enable-modules', { fullPage: false });

  const headers = { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` };
  const artists = await (await fetch(`${backend.BACKEND_URL}/rest/v1/artists?name=eq.${encodeURIComponent(zed)}`, { headers })).json();
  assert.equal(artists.length, 1, 'the new artist is on the backend');
  assert.equal(artists[0].owner_email.toLowerCase(), adminEmail.toLowerCase());
  let tours = [];
  for (let attempt = 0; attempt < 100 && tours.length === 0; attempt++) {
    if (attempt) await new Promise((done) => setTimeout(done, 100));
    tours = await (await fetch(`${backend.BACKEND_URL}/rest/v1/tours?artist_name=eq.${encodeURIComponent(zed)}`, { headers })).json();
  }
  assert.equal(tours[0]?.status, 'active');
  assert.equal(tours[0]?.artist_id, artists[0].id);

  // On the tour's day-sheet page an administrator's header offers "Manage Modules": the same module choice.
  await moveWithinApp(adminPage, `/tourvane-tour?tour=${tours[0].id}`);
  await adminPage.getByRole('button', { name: 'Manage Modules' }).click();
  await adminPage.getByRole('dialog').getByText('(Current module)').waitFor();
  await adminPage.keyboard.press('Escape');
});

test('My Calendar: clash of two artists, an all-day event over three days, the feed link', async (t) => {
  const backend = await readBackendEnv();
  const run = randomUUID().slice(0, 8);
  const email = uniqueEmail('ds-calendar');
  const userId = await createConfirmedAccount(backend, { email, password: 'calendar-pass-1', fullName: 'Cal Endar' });
  const day = localDay(2);
  const artists = [
    { id: randomUUID(), name: `Ash ${run}`, owner_email: email },
    { id: randomUUID(), name: `Birch ${run}`, owner_email: email },
  ];
  for (const artist of artists) {
    await insertAsService(backend, 'artists', artist);
    const tourId = randomUUID();
    await insertAsService(backend, 'tours', { id: tourId, name: `${artist.name} Tour`, artist_id: artist.id, artist_name: artist.name, status: 'active' });
    await insertAsService(backend, 'tour_dates', { id: randomUUID(), tour_id: tourId, date: day, name: `${artist.name} Hall`, city: 'Leeds', country: 'GB', day_type: 'show_day' });
  }

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 1000 });
  await signIn(page, shared.site.url, email, 'calendar-pass-1');
  await page.getByRole('button', { name: 'My Calendar' }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem('home_view')), 'calendar', 'the switch is kept for the next start');
  const cell = page.locator(`[data-testid="calendar-cell"][data-day="${day}"]`);
  await cell.getByText('CLASH').waitFor();

  // An all-day event over three days, added from the grid.
  const first = localDay(5);
  await page.locator(`[data-testid="calendar-cell"][data-day="${first}"]`).click({ position: { x: 60, y: 80 } });
  await page.getByLabel('Title').fill('Holiday');
  await page.getByLabel('End (optional)').fill(localDay(7));
  await page.getByRole('button', { name: 'Add event' }).click();
  for (const offset of [5, 6, 7]) {
    await page.locator(`[data-testid="calendar-cell"][data-day="${localDay(offset)}"]`).getByText('Holiday').first().waitFor();
  }
  assert.equal(await page.locator(`[data-testid="calendar-cell"][data-day="${localDay(8)}"]`).getByText('Holiday').count(), 0);
  await shootBoth(page, 'calendar-month', { fullPage: false });

  // The stored event ends at the local midnight after its last day.
  const headers = { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` };
  let events = [];
  for (let attempt = 0; attempt < 100 && events.length === 0; attempt++) {
    if (attempt) await new Promise((done) => setTimeout(done, 100));
    events = await (await fetch(`${backend.BACKEND_URL}/rest/v1/personal_events?user_id=eq.${userId}`, { headers })).json();
  }
  const expectedEnd = await page.evaluate((last) => {
    const [y, m, d] = last.split('-').map(Number);
    return new Date(y, m - 1, d + 1).toISOString();
  }, localDay(7));
  assert.equal(new Date(events[0].ends_at).toISOString(), expectedEnd);

  await page.getByRole('button', { name: 'List', exact: true }).click();
  await page.getByTestId('calendar-list').waitFor();
  await shootBoth(page, 'calendar-list', { fullPage: false });

  await page.getByRole('button', { name: 'Subscribe' }).click();
  const link = await page.getByLabel('Calendar feed URL').inputValue();
  assert.match(link, /\/calendar\/[A-Za-z0-9_-]{43,}\.ics$/);
  await shootBoth(page, 'calendar-subscribe', { fullPage: false });
  const body = await (await fetch(link)).text();
  assert.ok(body.includes(`Ash ${run}`) && body.includes(`Birch ${run}`), 'the feed holds both artists’ dates');
  assert.ok(body.includes('SUMMARY:Holiday'), 'and the personal event');

  // Revoking ends every link handed out before; the dialog shows a new one that works.
  await page.getByRole('button', { name: 'Revoke all feed links' }).click();
  await page.getByText('Every earlier link has stopped working. The link above is new.').waitFor();
  const fresh = await page.getByLabel('Calendar feed URL').inputValue();
  assert.notEqual(fresh, link);
  const statusOf = async (address) => {
    const response = await fetch(address);
    await response.arrayBuffer();
    return response.status;
  };
  assert.deepEqual([await statusOf(link), await statusOf(fresh)], [404, 200]);
});

test('TourvaneTour: the day from the link, adding and deleting days, re-dating with a stay, the schedule', async (t) => {
  const backend = await readBackendEnv();
  const { email, password, artist, tourId } = await adminWithTour(backend, { label: 'sheet', fullName: 'Sheila Sheet', artistWord: 'Willow' });
  const today = localDay(0);
  const days = { today: randomUUID(), later: randomUUID() };
  await insertAsService(backend, 'tour_dates', { id: days.today, tour_id: tourId, date: today, name: 'Town Hall', city: 'Leeds', country: 'GB', day_type: 'show_day' });
  await insertAsService(backend, 'tour_dates', { id: days.later, tour_id: tourId, date: localDay(10), name: 'Arena', city: 'York', country: 'GB', day_type: 'show_day' });
  await insertAsService(backend, 'accommodations', { id: randomUUID(), tour_id: tourId, venue_id: days.later, check_in_date: localDay(10), check_out_date: localDay(12) });

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1360, height: 1000 });
  await signIn(page, shared.site.url, email, password);
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}&date=2001-01-01`);
  await page.getByTestId('day-header').waitFor();
  assert.equal(await page.getByLabel('Day title').inputValue(), 'Town Hall', "a date not in the tour opens today's day");
  // Leeds, GB: the day's zone after the date.
  await page.getByTestId('day-date').filter({ hasText: /(GMT|BST)$/ }).waitFor();
  assert.match(page.url(), new RegExp(`tourId=${tourId}`));

  // A schedule item, and one refused without a selected user.
  await page.getByTestId('schedule-section').getByRole('button', { name: 'Add' }).click();
  await page.getByLabel('Title', { exact: true }).fill('Doors');
  await page.getByLabel('Start Time').fill('19:00');
  await page.getByLabel('Visible only to selected users').check();
  // The field says beside its ticks that one is needed; the refused save adds no message of its own.
  await page.getByText('⚠️ Select at least one user').waitFor();
  const messages = await collectMessages(page);
  await page.getByRole('button', { name: 'Add Item' }).click();
  await page.getByRole('button', { name: 'Add Item' }).waitFor();
  assert.deepEqual([...messages], []);
  await page.getByLabel('Visible to everyone').check();
  await page.getByRole('button', { name: 'Add Item' }).click();
  await page.getByTestId('schedule-item').filter({ hasText: 'Doors' }).waitFor();
  await shootBoth(page, 'tourvane-tour', { fullPage: false });

  // Two new days.
  await page.getByRole('complementary').getByRole('button', { name: 'Add' }).click();
  await page.locator(`[data-day="${localDay(1)}"]`).click();
  await page.locator(`[data-day="${localDay(2)}"]`).click();
  await page.getByRole('button', { name: 'Add 2 Dates' }).click();
  const created = await eventually(backend, `tour_dates?tour_id=eq.${tourId}&name=eq.TBC`, (list) => list.length === 2);
  assert.equal(created.length, 2);
  assert.ok(created.every((row) => row.day_type === 'show_day' && row.country === 'GB'));

  // Deleting one asks, and takes its schedule with it.
  const doomed = created[0];
  await insertAsService(backend, 'tourvane_schedule_items', { id: randomUUID(), tour_id: tourId, venue_id: doomed.id, title: 'Gone' });
  const tile = page.locator(`[data-day-id="${doomed.id}"]`);
  await tile.waitFor();
  await tile.hover();
  await tile.locator('..').getByRole('button', { name: 'Delete date' }).click();
  const dialog = page.getByRole('alertdialog');
  await dialog.getByText('Delete Date').waitFor();
  const [y, m, d] = doomed.date.split('-').map(Number);
  const shortDay = new Date(y, m - 1, d).toLocaleDateString('en-GB', { day: 'numeric', month: 'short' });
  await dialog.getByText(`Delete "TBC" on ${shortDay}? This will also remove all schedule items, notes, contacts, and other data for this date.`).waitFor();
  await dialog.getByRole('button', { name: 'Delete' }).click();
  assert.deepEqual(await eventually(backend, `tour_dates?id=eq.${doomed.id}`, (list) => list.length === 0), []);
  assert.deepEqual(await eventually(backend, `tourvane_schedule_items?venue_id=eq.${doomed.id}`, (list) => list.length === 0), []);

  // Re-dating the later day by -1 moves its stay too.
  await page.locator(`[data-day-id="${days.later}"]`).click();
  await page.getByRole('button', { name: "Change this show's date" }).click();
  await page.getByLabel('New date').fill(localDay(9));
  await page.getByText('Also shift 1 hotel night by -1 day').waitFor();
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByText(`Show date updated to ${localDay(9)}`).waitFor();
  const [stay] = await eventually(backend, `accommodations?tour_id=eq.${tourId}`, (list) => list[0]?.check_in_date === localDay(9));
  assert.equal(stay.check_in_date, localDay(9));
  assert.equal(stay.check_out_date, localDay(11));
  await shootBoth(page, 'tourvane-tour-later', { fullPage: false });

  // A binned tour, and one that does not exist.
  const binned = randomUUID();
  await insertAsService(backend, 'tours', { id: binned, name: 'Binned', artist_id: artist.id, artist_name: artist.name, status: 'deleted', deleted_at: new Date().toISOString() });
  await moveWithinApp(page, `/tourvane-tour?id=${binned}`);
  await page.getByText('Tour Deleted').waitFor();
  await moveWithinApp(page, `/tourvane-tour?id=${randomUUID()}`);
  await page.getByText('Tour Not Found').waitFor();
});

test('TourvaneTour: a flight leg mirrored in the schedule, a hotel over three nights hidden from one of them', async (t) => {
  const backend = await readBackendEnv();
  const { email, password, tourId } = await adminWithTour(backend, { label: 'travel', fullName: 'Trevor Travel', artistWord: 'Heron' });
  const days = { first: randomUUID(), second: randomUUID() };
  await insertAsService(backend, 'tour_dates', { id: days.first, tour_id: tourId, date: localDay(0), name: 'Corn Exchange', city: 'Leeds', country: 'GB', day_type: 'show_day' });
  await insertAsService(backend, 'tour_dates', { id: days.second, tour_id: tourId, date: localDay(1), name: 'Barbican', city: 'York', country: 'GB', day_type: 'show_day' });

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1360, height: 1000 });
  await signIn(page, shared.site.url, email, password);
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}&date=${localDay(0)}`);
  const travel = page.getByTestId('travel-info-section');
  await travel.getByRole('button', { name: 'Add Travel Info' }).click();
  const legForm = page.getByRole('form', { name: 'Travel leg' });
  await legForm.getByRole('button', { name: 'Plane' }).click();
  await legForm.getByLabel('Origin name').fill('LHR');
  await legForm.getByLabel('Destination name').fill('JFK');
  await legForm.locator('#leg-departure-time').fill('10:00');
  await legForm.getByRole('button', { name: 'Add', exact: true }).click();
  await travel.getByTestId('travel-leg').first().waitFor();
  const [leg] = await eventually(backend, `tourvane_travel_info?tour_id=eq.${tourId}`, (list) => list[0]?.linked_schedule_item_id);
  const [item] = await eventually(backend, `tourvane_schedule_items?id=eq.${leg.linked_schedule_item_id}`, (list) => list.length === 1);
  assert.equal(item.title, 'Flight: LHR → JFK');
  assert.equal(item.start_time, '10:00');
  assert.equal(item.item_type, 'travel');
  await page.getByTestId('schedule-item').filter({ hasText: 'Flight: LHR → JFK' }).waitFor();

  // A hotel for three nights from the first day.
  const hotels = page.getByTestId('hotels-section');
  await hotels.getByRole('button', { name: 'Add', exact: true }).click();
  const stayForm = page.getByRole('form', { name: 'Hotel' });
  await stayForm.getByLabel('Property Name').fill('Grand Hotel');
  await stayForm.getByLabel('Check-out').fill(localDay(3));
  await stayForm.getByRole('button', { name: 'Add', exact: true }).click();
  await hotels.getByTestId('stay').filter({ hasText: 'Grand Hotel' }).waitFor();
  const [stay] = await eventually(backend, `accommodations?tour_id=eq.${tourId}`, (list) => list.length === 1);
  assert.equal(stay.check_in_date, localDay(0));
  assert.equal(stay.check_out_date, localDay(3));
  await shootBoth(page, 'tourvane-tour-travel', { fullPage: false });

  // On the next day the stay is inherited; hidden there, it is listed as hidden on that day only.
  await page.locator(`[data-day-id="${days.second}"]`).click();
  await hotels.getByText('(Staying here from previous date)').waitFor();
  await hotels.getByRole('button', { name: 'Hide from this date' }).click();
  await hotels.getByTestId('hidden-stay').filter({ hasText: 'Grand Hotel (hidden from this date)' }).waitFor();
  const [hidden] = await eventually(backend, `accommodations?id=eq.${stay.id}`, (list) => String(list[0]?.excluded_dates ?? '').includes(localDay(1)));
  assert.equal(hidden.excluded_dates, localDay(1));
  await shootBoth(page, 'tourvane-tour-hotels', { fullPage: false });
  await page.locator(`[data-day-id="${days.first}"]`).click();
  await hotels.getByTestId('stay').filter({ hasText: 'Grand Hotel' }).waitFor();
  assert.equal(await hotels.getByTestId('hidden-stay').count(), 0);
});

test('TourvaneTour: three columns of folding cards, the schedule form and bulk delete, the narrow tabs and list of days', async (t) => {
  const backend = await readBackendEnv();
  const { email, password, tourId } = await adminWithTour(backend, { label: 'layout', fullName: 'Lay Out', artistWord: 'Alder' });
  // Twelve days around today, so the list of days has to scroll to today's tile.
  const dayIds = new Map();
  for (let offset = -8; offset <= 3; offset++) {
    const id = randomUUID();
    dayIds.set(offset, id);
    await insertAsService(backend, 'tour_dates', { id, tour_id: tourId, date: localDay(offset), name: offset === 0 ? 'Corn Hall' : `Stop ${offset + 9}`, city: 'Leeds', country: 'GB', day_type: 'show_day' });
  }
  const today = dayIds.get(0);
  await insertAsService(backend, 'tourvane_schedule_items', { id: randomUUID(), tour_id: tourId, venue_id: today, title: 'Soundcheck', start_time: '16:00', item_type: 'soundcheck' });

  const page = await watchedPage(t, shared.browser.context);
  // Three columns from 1536 px (below, two, so that their content fits: day-sheet-fit.test.mjs).
  await page.setViewportSize({ width: 1600, height: 1000 });
  await signIn(page, shared.site.url, email, password);
  const openTour = async () => {
    await moveWithinApp(page, `/tourvane-tour?id=${tourId}`);
    await page.getByTestId('day-columns').waitFor();
  };
  await openTour();

  // Three columns side by side, each holding its sections.
  const boxes = [];
  for (const [column, section] of [[1, 'schedule-section'], [2, 'travel-info-section'], [3, 'hotels-section']]) {
    const holder = page.getByTestId(`day-column-${column}`);
    await holder.getByTestId(section).waitFor();
    boxes.push(await holder.boundingBox());
  }
  assert.ok(boxes[0].x < boxes[1].x && boxes[1].x < boxes[2].x, 'the columns stand side by side');
  assert.equal(boxes[0].y, boxes[2].y);

  // A pick-up with its address, and a train with a cross-zone duration and a colour.
  const schedule = page.getByTestId('schedule-section');
  const form = page.getByTestId('schedule-form');
  await schedule.getByRole('button', { name: 'Add', exact: true }).click();
  await form.getByLabel('Title', { exact: true }).fill('Hotel pick-up');
  assert.equal(await form.getByLabel('Address').count(), 0, 'a general item has no address');
  await form.getByLabel('Type').selectOption({ label: 'Pick Up' });
  await form.getByLabel('Address').fill('  1 Hotel Row, Leeds ');
  await form.getByLabel('Start Time').fill('09:15');
  await form.getByRole('button', { name: 'Add Item' }).click();
  await schedule.getByTestId('schedule-item').filter({ hasText: 'Hotel pick-up' }).waitFor();

  await schedule.getByRole('button', { name: 'Add', exact: true }).click();
  await form.getByLabel('Title', { exact: true }).fill('Train to York');
  await form.getByLabel('Type').selectOption({ label: 'Travel' });
  await form.getByLabel('Travel Type').selectOption({ label: 'Train' });
  await form.getByLabel('Duration hours').fill('1');
  await form.getByLabel('Duration minutes').fill('30');
  await form.getByText('Leave blank if start/end are same timezone.').waitFor();
  await form.getByLabel('Start Time').fill('11:00');
  await form.getByRole('button', { name: 'Teal' }).click();
  await form.getByRole('button', { name: 'Add Item' }).click();
  await schedule.getByTestId('schedule-item').filter({ hasText: 'Train to York' }).filter({ hasText: '(1h 30m)' }).waitFor();
  const saved = await eventually(backend, `tourvane_schedule_items?venue_id=eq.${today}&order=start_time`, (list) => list.length === 3);
  assert.deepEqual(
    saved.map((item) => [item.title, item.pickup_address, item.travel_sub_type, item.estimated_duration_minutes, item.custom_color]),
    [
      ['Hotel pick-up', '1 Hotel Row, Leeds', null, null, null],
      ['Train to York', null, 'train', 90, '#14B8A6'],
      ['Soundcheck', null, null, null, null],
    ],
  );
  await shootBoth(page, 'tourvane-tour-wide', { fullPage: false });

  // Two of the three ticked and deleted together.
  await schedule.getByLabel('Select Hotel pick-up').check();
  await schedule.getByLabel('Select Soundcheck').check();
  await schedule.getByRole('button', { name: 'Delete (2)' }).click();
  const confirmDialog = page.getByRole('alertdialog');
  await confirmDialog.getByText('Delete Schedule Items').waitFor();
  await confirmDialog.getByText('Delete 2 items?').waitFor();
  await confirmDialog.getByRole('button', { name: 'Delete' }).click();
  const left = await eventually(backend, `tourvane_schedule_items?venue_id=eq.${today}`, (list) => list.length === 1);
  assert.deepEqual(left.map((item) => item.title), ['Train to York']);
  await schedule.getByTestId('schedule-item').filter({ hasText: 'Hotel pick-up' }).waitFor({ state: 'detached' });
  await schedule.getByRole('button', { name: 'Select All' }).click();
  await schedule.getByRole('button', { name: 'Deselect' }).waitFor();
  await schedule.getByRole('button', { name: 'Deselect' }).click();

  // Folding the schedule and the list of days; both stay folded after a reload.
  await schedule.getByRole('button', { name: 'Schedule' }).click();
  await page.getByTestId('tour-dates').getByRole('button', { name: 'Tour Dates' }).click();
  assert.equal(await page.getByTestId('date-card').count(), 0);
  await shootBoth(page, 'tourvane-tour-folded', { fullPage: false });
  await page.reload();
  // The reloaded app either asks to sign in again or still holds the session.
  const signedIn = page.getByRole('navigation', { name: 'Main' });
  await Promise.race([signedIn.waitFor(), page.getByLabel('Email').waitFor()]);
  if (!(await signedIn.isVisible())) await signIn(page, shared.site.url, email, password);
  await openTour();
  assert.equal(await page.getByTestId('schedule-section').getAttribute('data-collapsed'), 'true');
  assert.equal(await page.getByTestId('tour-dates').getAttribute('data-collapsed'), 'true');
  assert.equal(await page.getByTestId('schedule-item').count(), 0);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('tourvane_collapsed'))), { schedule: true, tour_dates: true });
  await page.getByTestId('schedule-section').getByRole('button', { name: 'Schedule' }).click();
  await page.getByTestId('tour-dates').getByRole('button', { name: 'Tour Dates' }).click();
  await page.getByTestId('schedule-item').filter({ hasText: 'Train to York' }).waitFor();

  // A narrow window: the compact header, the day card and the tabs.
  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByTestId('compact-header').waitFor();
  await page.getByTestId('day-card').getByText('Corn Hall').waitFor();
  const tabs = page.getByRole('tablist');
  for (const name of ['Schedule', 'Notes & Files', 'Venue', 'Hotels & Travel', 'Contacts & Guests', 'Map']) await tabs.getByRole('tab', { name, exact: true }).waitFor();
  await page.getByTestId('schedule-item').filter({ hasText: 'Train to York' }).waitFor();
  await shootBoth(page, 'tourvane-tour-narrow', { fullPage: false });
  await page.getByRole('button', { name: 'Compact' }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem('tourvane_schedule_view')), 'compact');
  await page.getByTestId('schedule-item').filter({ hasText: 'Train to York' }).waitFor();
  await shootBoth(page, 'tourvane-tour-narrow-compact', { fullPage: false });
  await tabs.getByRole('tab', { name: 'Hotels & Travel' }).click();
  await page.getByTestId('hotels-section').waitFor();
  await page.getByTestId('travel-info-section').waitFor();

  // The date pill opens the list of days centred on today's tile; choosing a tile moves to that day.
  await page.getByTestId('date-pill').click();
  const listDialog = page.getByRole('dialog', { name: 'Tour Dates' });
  await listDialog.waitFor();
  await page.waitForFunction((id) => {
    const list = document.querySelector('[data-testid="tour-dates-list"]');
    const tile = list?.querySelector(`[data-day-id="${id}"]`);
    if (!list || !tile || list.scrollTop === 0) return false;
    const outer = list.getBoundingClientRect();
    const inner = tile.getBoundingClientRect();
    return Math.abs(inner.top + inner.height / 2 - (outer.top + outer.height / 2)) <= inner.height;
  }, today);
  await shootBoth(page, 'tourvane-tour-narrow-dates', { fullPage: false });
  await listDialog.locator(`[data-day-id="${dayIds.get(-3)}"]`).click();
  await listDialog.waitFor({ state: 'detached' });
  await page.getByTestId('day-card').getByText('Stop 6').waitFor();
});
