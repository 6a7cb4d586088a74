// The Bookings tab of the Advance page in Chromium against the built front end and the running local backend:
// the tour's owner drops a confirmation that the assistant (a fake model on loopback behind a second server
// instance) reads as two flights, files one flight under a second date, copies it into both day sheets, adds a
// hotel by hand and copies it, exports the bookings as a workbook and a PDF, and adds a show day.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, serviceRows, uniqueEmail } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';
import { startExtraServer, startFakeProvider } from '../../backend/tests/features/support/extraServer.mjs';
import { dropFiles } from './support/drops.mjs';
import { collectMessages } from './support/feedback.mjs';

const ExcelJS = createRequire(import.meta.url)('exceljs');
const shared = useSite();
const PASSWORD = 'bookings-pass-1';

const CREW = [{ name: 'Ana Bell', email: 'ana@band.test' }, { name: 'Bo Chen', email: '' }, { name: 'Cy Dunn', email: '' }];
const TWO_FLIGHTS = {
  booking_type: 'flight',
  bookings: [
    {
      booking_reference: 'XK9P2', airline_name: 'British Airways', flight_number: 'BA304', departure_airport: 'LHR', arrival_airport: 'CDG',
      departure_time: '08:15', arrival_time: '10:30', departure_timezone: 'BST', arrival_timezone: 'CEST', booking_date: '2026-07-05',
      baggage_allowance: '23kg', passengers: CREW, notes: 'Bo Chen: vegan meal, 1 x 23kg hold bag',
    },
    {
      booking_reference: 'XK9P2', airline_name: 'Vueling', flight_number: 'VY8011', departure_airport: 'CDG', arrival_airport: 'BCN',
      departure_time: '17:40', arrival_time: '19:30', booking_date: '2026-07-08', passengers: [CREW[0]],
    },
  ],
};

let provider;
let extra;
before(async () => {
  provider = await startFakeProvider(() => ({ status: 200, body: { answer: '```json\n' + JSON.stringify(TWO_FLIGHTS) + '\n```' } }));
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'model-key' });
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
});

const drop = (page, files) => dropFiles(page, page.getByTestId('booking-dropzone'), files);

test('bookings are read from a confirmation, filed, copied into the day sheets and exported', async (t) => {
  const backend = await readBackendEnv();
  const run = randomUUID().slice(0, 8);
  const email = uniqueEmail('bookings-owner');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Bea Bookings' });
  const artist = { id: randomUUID(), name: `Night Owls ${run}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  const tour = { id: randomUUID(), name: `Summer Run ${run}`, artist_id: artist.id, artist_name: artist.name };
  await insertAsService(backend, 'tours', tour);
  const olympia = { id: randomUUID(), tour_id: tour.id, name: 'Olympia', city: 'Paris', country: 'FR', date: '2026-07-05', day_type: 'show_day' };
  const zenith = { id: randomUUID(), tour_id: tour.id, name: 'Zénith', city: 'Paris', country: 'FR', date: '2026-07-06', day_type: 'show_day' };
  await insertAsService(backend, 'tour_dates', olympia);
  await insertAsService(backend, 'tour_dates', zenith);
  // An unnamed travel day: the advance list leaves it out, the bookings may still be filed under it.
  await insertAsService(backend, 'tour_dates', { id: randomUUID(), tour_id: tour.id, name: '', city: 'Lyon', country: 'FR', date: '2026-07-07', day_type: 'travel_day' });

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1360, height: 1000 });
  const alerts = await collectMessages(page);
  await page.route('**/functions/v1/invoke-ai', async (route) => {
    const response = await route.fetch({ url: `${extra.url}/functions/v1/invoke-ai` });
    await route.fulfill({ response });
  });
  await signIn(page, shared.site.url, email, PASSWORD);
  await moveWithinApp(page, `/advance?id=${tour.id}`);
  await page.getByRole('heading', { name: 'Advance', exact: true }).waitFor();
  await page.getByRole('tab', { name: 'Bookings' }).click();
  await page.getByText('No bookings yet').waitFor();
  await page.getByText('Add bookings manually or drop a confirmation document above').waitFor();
  await shootBoth(page, 'bookings-empty', { fullPage: false });

  // The assistant reads two flights from the dropped confirmation.
  await drop(page, [{ name: 'itinerary (final).pdf', type: 'application/pdf', bytes: Buffer.from('%PDF-1.4\n% itinerary\n') }]);
  await page.getByText('Bookings extracted successfully!').waitFor();
  const asked = provider.requests.at(-1).body;
  assert.match(JSON.stringify(asked), /ONLY a JSON object/);
  const read = await eventually(backend, `advance_bookings?tour_id=eq.${tour.id}&select=id,flight_number,booking_date,ai_parsed,status,file_name,file_url,passengers&order=flight_number`, (rows) => rows.length === 2);
  assert.deepEqual(read.map((b) => [b.flight_number, b.booking_date, b.ai_parsed, b.status, b.file_name]), [
    ['BA304', '2026-07-05', true, 'confirmed', 'itinerary (final).pdf'],
    ['VY8011', '2026-07-08', true, 'confirmed', 'itinerary (final).pdf'],
  ]);
  assert.match(read[0].file_url, /booking-docs\/\d+-[0-9a-f]{32}-itinerary__final_\.pdf/);
  assert.equal(read[0].passengers.length, 3);
  const sunday = page.getByRole('region', { name: /Sunday,? 5 July 2026/ });
  await sunday.getByText('British Airways BA304').waitFor();
  await page.getByRole('region', { name: /Wednesday,? 8 July 2026/ }).getByText('Vueling VY8011').waitFor();

  // Filed under the second show date as well, the flight is listed under both days.
  await sunday.getByRole('article', { name: 'British Airways BA304' }).getByRole('button', { name: 'Edit booking' }).click();
  const form = page.getByRole('dialog', { name: 'Edit Booking' });
  await form.getByRole('button', { name: '7 Jul — Lyon' }).waitFor();
  await form.getByRole('button', { name: '6 Jul — Zénith' }).click();
  await shootBoth(page, 'bookings-form', { fullPage: false });
  await form.getByRole('button', { name: 'Update' }).click();
  await eventually(backend, `advance_bookings?id=eq.${read[0].id}&select=booking_date`, (rows) => rows[0]?.booking_date === '2026-07-05,2026-07-06');
  const monday = page.getByRole('region', { name: /Monday,? 6 July 2026/ });
  await monday.getByText('British Airways BA304').waitFor();
  await shootBoth(page, 'bookings-list');

  // Copied to both dates: two legs, two schedule items, the first leg linked.
  await monday.getByRole('article', { name: 'British Airways BA304' }).getByRole('button', { name: 'Sync to Tourvane' }).click();
  const syncDialog = page.getByRole('dialog', { name: 'Sync to Tourvane' });
  await syncDialog.getByText('Sync to dates').waitFor();
  await shootBoth(page, 'bookings-sync', { fullPage: false });
  await syncDialog.getByRole('button', { name: 'Sync to Tourvane' }).click();
  await page.getByText('Synced to 2 Tourvane dates').waitFor();
  const legs = await eventually(backend, `tourvane_travel_info?tour_id=eq.${tour.id}&select=id,venue_id,date,travel_type,origin_name,destination_name,departure_time,linked_schedule_item_id&order=date`,
    (rows) => rows.length === 2 && rows.every((leg) => leg.linked_schedule_item_id));
  assert.deepEqual(legs.map((leg) => [leg.venue_id, leg.date, leg.travel_type, leg.origin_name, leg.destination_name, leg.departure_time]), [
    [olympia.id, '2026-07-05', 'flight', 'LHR', 'CDG', '08:15'],
    [zenith.id, '2026-07-06', 'flight', 'LHR', 'CDG', '08:15'],
  ]);
  const items = await eventually(backend, `tourvane_schedule_items?tour_id=eq.${tour.id}&select=id,title,item_type`, (rows) => rows.length === 2);
  assert.deepEqual(items.map((item) => [item.title, item.item_type]), [['Flight: LHR → CDG', 'travel'], ['Flight: LHR → CDG', 'travel']]);
  assert.deepEqual(new Set(items.map((item) => item.id)), new Set(legs.map((leg) => leg.linked_schedule_item_id)));
  const [synced] = await eventually(backend, `advance_bookings?id=eq.${read[0].id}&select=sync_status,linked_travel_info_id`, (rows) => rows[0]?.sync_status === 'synced');
  assert.equal(synced.linked_travel_info_id, legs[0].id);
  await monday.getByRole('article', { name: 'British Airways BA304' }).getByText('Synced', { exact: true }).waitFor();

  // A hotel entered by hand becomes the stay of its date.
  await page.getByRole('button', { name: 'Add Booking' }).click();
  const newForm = page.getByRole('dialog', { name: 'Add Booking' });
  await newForm.getByRole('button', { name: 'Hotel' }).click();
  await newForm.getByRole('button', { name: '5 Jul — Olympia' }).click();
  await newForm.getByLabel('Hotel Name').fill('Hôtel du Nord');
  await newForm.getByLabel('Address').fill('102 Quai de Jemmapes, Paris');
  await newForm.getByLabel('Check In').fill('2026-07-05');
  await newForm.getByLabel('Check Out').fill('2026-07-07');
  await newForm.getByLabel('Rooms').fill('4');
  await newForm.getByLabel('Passenger name').fill('Ana Bell');
  await newForm.getByLabel('Passenger name').press('Enter');
  await newForm.getByRole('button', { name: 'Add Booking' }).click();
  const hotelCard = sunday.getByRole('article', { name: 'Hôtel du Nord' });
  await hotelCard.getByText('4 rooms', { exact: false }).waitFor();
  await hotelCard.getByRole('button', { name: 'Sync to Tourvane' }).click();
  await page.getByRole('dialog', { name: 'Sync to Tourvane' }).getByText('This will create a hotel entry in the Tourvane module for the selected date.').waitFor();
  await page.getByRole('dialog', { name: 'Sync to Tourvane' }).getByRole('button', { name: 'Sync to Tourvane' }).click();
  await page.getByText('Synced to 1 Tourvane date').waitFor();
  const stays = await eventually(backend, `accommodations?tour_id=eq.${tour.id}&select=venue_id,property_name,check_in_date,check_out_date,number_of_rooms`, (rows) => rows.length === 1);
  assert.deepEqual(stays, [{ venue_id: olympia.id, property_name: 'Hôtel du Nord', check_in_date: '2026-07-05', check_out_date: '2026-07-07', number_of_rooms: 4 }]);

  // The workbook lists each passenger of the flight on a row, reference and notes on the first.
  await page.getByRole('button', { name: 'Travel', exact: true }).click();
  await page.getByRole('button', { name: 'Spreadsheet' }).click();
  const exportDialog = page.getByRole('dialog', { name: 'Export Spreadsheet' });
  await exportDialog.getByText('Select which dates to include:').waitFor();
  await shootBoth(page, 'bookings-export', { fullPage: false });
  const workbookDownload = page.waitForEvent('download');
  await exportDialog.getByRole('button', { name: 'Export All' }).click();
  const workbookFile = await workbookDownload;
  assert.equal(workbookFile.suggestedFilename(), `${artist.name} - ${tour.name} Bookings.xlsx`);
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(await readFile(await workbookFile.path()));
  assert.deepEqual(workbook.worksheets.map((sheet) => sheet.name), ['Travel']);
  const rows = [];
  workbook.getWorksheet('Travel').eachRow((row) => rows.push(row.values.slice(1)));
  const flightRows = rows.filter((values) => values[5] === 'BA304');
  assert.deepEqual(flightRows.slice(0, 3).map((values) => [values[0], values[6] ?? '', values[8] ?? '']), [
    ['Ana Bell', 'XK9P2', 'Bo Chen: vegan meal, 1 x 23kg hold bag'],
    ['Bo Chen', '', ''],
    ['Cy Dunn', '', ''],
  ]);

  const pdfDownload = page.waitForEvent('download');
  await page.getByRole('button', { name: 'PDF' }).click();
  await page.getByRole('dialog', { name: 'Export PDF' }).getByRole('button', { name: '8 July 2026' }).click();
  await page.getByRole('dialog', { name: 'Export PDF' }).getByRole('button', { name: 'Export 2 dates' }).click();
  const pdfFile = await pdfDownload;
  assert.equal(pdfFile.suggestedFilename(), `${artist.name} - ${tour.name} Bookings.pdf`);
  if (process.env.TOURVANE_SCREENSHOT_DIR) await pdfFile.saveAs(`${process.env.TOURVANE_SCREENSHOT_DIR}/bookings-export.pdf`);
  const pdf = await readFile(await pdfFile.path(), 'latin1');
  assert.match(pdf, /^%PDF-/);
  assert.equal((pdf.match(/\/Type \/Page\b/g) ?? []).length, 2, 'one page per chosen date of the flights');

  // A show day added under the date list is listed there.
  await page.getByRole('tab', { name: 'Advance Forms' }).click();
  assert.equal(await page.getByRole('button', { name: 'Add show day' }).getAttribute('title'), 'Add a new show day');
  await page.getByRole('button', { name: 'Add show day' }).click();
  const addDay = page.getByRole('dialog', { name: 'Add New Date' });
  await addDay.getByLabel('Date *').fill('2026-07-09');
  await addDay.getByLabel('Day Type').selectOption('travel_day');
  await addDay.getByLabel('Venue Name *').fill('Sala Apolo');
  await addDay.getByLabel('City *').fill('Barcelona');
  await addDay.getByLabel('Country *').fill('ES');
  await shootBoth(page, 'bookings-add-day', { fullPage: false });
  await addDay.getByRole('button', { name: 'Add Date' }).click();
  await page.getByRole('navigation', { name: 'Show dates' }).getByText('Sala Apolo').waitFor();
  const added = await eventually(backend, `tour_dates?tour_id=eq.${tour.id}&name=eq.Sala%20Apolo&select=date,day_type,city,country`);
  assert.deepEqual(added, [{ date: '2026-07-09', day_type: 'travel_day', city: 'Barcelona', country: 'ES' }]);
  assert.deepEqual(alerts.errors, []);
  const all = await serviceRows(backend, `advance_bookings?tour_id=eq.${tour.id}&select=id`);
  assert.equal(all.length, 3);
});
