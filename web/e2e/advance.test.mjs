// Advancing in Chromium against the built front end and the running local backend: the tour's owner
// enters recipients and sends a date's general advance to two addresses with a copy, the promoter answers
// through the public form, and the answers show on the Advance page. The mailed form links open the public
// page that the local backend serves at the product site's address.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, serviceRows, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { LandingPage } from './landing-page.mjs';
import { shootBoth } from './support/screens.mjs';
import { collectMessages } from './support/feedback.mjs';

const shared = useSite({ withBrowser: false });
const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;
const PASSWORD = 'advance-pass-1';

async function tourWithDate(backend, email) {
  const suffix = randomUUID().slice(0, 8);
  const artist = { id: randomUUID(), name: `Night Owls ${suffix}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  const tour = { id: randomUUID(), name: `Summer Run ${suffix}`, artist_id: artist.id, artist_name: artist.name };
  await insertAsService(backend, 'tours', tour);
  const date = { id: randomUUID(), tour_id: tour.id, name: 'Roundhouse', city: 'London', country: 'GB', date: '2026-07-05', day_type: 'show_day' };
  await insertAsService(backend, 'tour_dates', date);
  return { artist, tour, date };
}

/** Puts a day's schedule items, each [title, item type, start, end], as the day sheet stores them. */
async function scheduleOf(backend, tour, day, items) {
  for (const [title, item_type, start_time, end_time = null] of items) {
    await insertAsService(backend, 'tourvane_schedule_items', { id: randomUUID(), tour_id: tour.id, venue_id: day.id, title, start_time, time: start_time,
      end_time, item_type, date_offset: 'day_of' });
  }
}

/** A general advance of `date` the promoter has answered with `answers`, the answer filed under the show date `answeredFor`. */
async function answeredGeneralAdvance(backend, tour, date, answeredFor, answers) {
  const request = { id: randomUUID(), tour_id: tour.id, venue_id: date.id, venue_name: date.name, show_date: date.date, category: 'general',
    recipient_email: 'promoter@venue.test', status: 'submitted', sent_at: new Date().toISOString(), token: randomUUID(),
    expires_at: new Date(Date.now() + 21 * 86400000).toISOString() };
  await insertAsService(backend, 'advance_requests', request);
  await insertAsService(backend, 'advance_responses', { id: randomUUID(), advance_request_id: request.id, tour_id: tour.id, venue_id: answeredFor,
    category: 'general', submitted_at: new Date().toISOString(), response_data: JSON.stringify(answers) });
}

/** The owner signed in, in a browser of the test's own, with the page's toasts (and any window dialog) kept. */
async function signedInOwner(t, email) {
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await watchedPage(t, browser.context);
  await page.setViewportSize({ width: 1360, height: 900 });
  const alerts = await collectMessages(page);
  const landing = await new LandingPage(page, shared.site.url).open();
  await landing.fill({ email, password: PASSWORD });
  await landing.submitButton('Sign In').click();
  await page.getByRole('navigation', { name: 'Main' }).waitFor();
  return { browser, page, alerts };
}

/** The owner on the date's general conversation, "Copy to Day Sheet" pressed. */
async function copyingFromPanel(t, email, tour, date) {
  const { page, alerts } = await signedInOwner(t, email);
  await moveWithinApp(page, `/advance?id=${tour.id}&venueId=${date.id}&category=general`);
  const panel = page.getByTestId('conversation-panel');
  await panel.getByRole('button', { name: 'Copy to Day Sheet' }).click();
  return { page, alerts, panel };
}

test('the owner sends a date\'s general advance to two addresses with a copy and reads the answers', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('advance-owner');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Ada Advance' });
  const { tour, date } = await tourWithDate(backend, email);

  const { browser, page, alerts } = await signedInOwner(t, email);

  await moveWithinApp(page, `/advance?id=${tour.id}`);
  await page.getByRole('heading', { name: 'Advance', exact: true }).waitFor();
  await page.getByRole('heading', { name: 'Roundhouse · London' }).waitFor();
  const templates = await eventually(backend, `advance_form_templates?tour_id=eq.${tour.id}&select=name,title&order=name`, (rows) => rows.length >= 3);
  assert.deepEqual(templates.map((row) => row.title), ['General Advance', 'Hospitality Advance', 'Production Advance']);

  const general = page.getByTestId('advance-card-general');
  await general.getByRole('button', { name: 'Expand' }).click();
  await general.getByLabel('To').fill('a@x.com, b@y.com');
  await general.getByRole('button', { name: 'Add CC recipients' }).click();
  await general.getByLabel('CC').fill('c@z.com');
  await general.getByLabel('To').focus();
  const groups = await eventually(backend, `advance_contact_groups?tour_id=eq.${tour.id}&select=general_contacts,general_cc_contacts`,
    (rows) => rows[0]?.general_contacts === 'a@x.com, b@y.com' && rows[0]?.general_cc_contacts === 'c@z.com');
  assert.deepEqual(groups, [{ general_contacts: 'a@x.com, b@y.com', general_cc_contacts: 'c@z.com' }], 'one group holds both fields');
  await general.getByText('Ready to send').waitFor();
  await shootBoth(page, 'advance-recipients');

  // The card's own files: one over 10 MB is refused, the others are kept on the card and can be removed.
  const picker = general.locator('input[type="file"]');
  const plan = Buffer.from('%PDF-1.4 stage plan\n');
  await picker.setInputFiles([
    { name: 'Bühnenplan – Köln.pdf', mimeType: 'application/pdf', buffer: plan },
    { name: 'huge.pdf', mimeType: 'application/pdf', buffer: Buffer.alloc(10 * 1024 * 1024 + 1) },
    { name: 'old-notes.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4 old') },
  ]);
  await general.getByText('old-notes.pdf').waitFor();
  await alerts.shown('File "huge.pdf" exceeds 10MB limit');
  await general.getByRole('button', { name: 'Remove old-notes.pdf' }).click();
  const [kept] = await eventually(backend, `advance_contact_groups?tour_id=eq.${tour.id}&select=general_files`,
    (rows) => rows[0]?.general_files?.length === 1);
  assert.equal(kept.general_files[0].filename, 'Bühnenplan – Köln.pdf');
  assert.ok(kept.general_files[0].url.includes(`/storage/v1/object/authenticated/uploads/${tour.id}/advance-files/`), kept.general_files[0].url);
  await general.getByText('Bühnenplan – Köln.pdf').waitFor();
  await shootBoth(page, 'advance-card-files', { fullPage: false });

  await general.getByRole('button', { name: 'Send advance' }).click();
  const question = page.getByRole('alertdialog');
  await question.getByText('Send advance forms to 2 recipient(s)?').waitFor();
  assert.match(await question.innerText(), /CC: 1 recipient\(s\)/);
  await question.getByRole('button', { name: 'Send', exact: true }).click();
  await general.getByText('Sent · waiting').waitFor();
  await alerts.shown("✅ Successfully sent to 2 recipient(s) with 1 CC'd");
  await general.getByText('Sent · awaiting reply (2 sent)').waitFor();

  const requests = await serviceRows(backend, `advance_requests?tour_id=eq.${tour.id}&select=id,token,recipient_email,sent_at,expires_at,cc_emails&order=recipient_email`);
  assert.deepEqual(requests.map((r) => r.recipient_email), ['a@x.com', 'b@y.com']);
  assert.notEqual(requests[0].token, requests[1].token);
  for (const r of requests) {
    assert.equal(new Date(r.expires_at) - new Date(r.sent_at), 21 * 86400000);
    const [mail] = await serviceRows(backend, `mail_outbox?recipient=eq.${r.recipient_email}&select=cc_recipients,html_body,reply_to,attachments&order=created_at.desc&limit=1`);
    assert.deepEqual(mail.cc_recipients, ['c@z.com']);
    assert.ok(mail.html_body.includes(`${backend.BACKEND_URL}/advance-form?token=${r.token}`));
    assert.equal(mail.reply_to, email.toLowerCase());
    // The card's file goes inside the mail, as the stored object it is.
    assert.deepEqual(mail.attachments.map((f) => [f.bucket, f.filename, f.size]), [['uploads', 'Bühnenplan – Köln.pdf', plan.length]]);
    assert.ok(!mail.html_body.includes('/storage/v1/'), 'no link to the file in the mail');
  }
  await shootBoth(page, 'advance-sent');

  // The promoter opens the mailed link: the local backend serves the public form at that address.
  const [mailed] = await serviceRows(backend, `mail_outbox?recipient=eq.b@y.com&select=text_body&order=created_at.desc&limit=1`);
  const formLink = mailed.text_body.match(/https?:\/\/\S+advance-form\S+/)[0];
  assert.equal(formLink, `${backend.BACKEND_URL}/advance-form?token=${requests[1].token}`);
  const promoter = await watchedPage(t, browser.context);
  await promoter.goto(formLink);
  await promoter.getByRole('button', { name: 'Submit Form' }).waitFor();
  await promoter.getByText(/Sunday,? 5 July 2026/).waitFor();

  // The promoter answers through the public form's procedure; Sync shows the answers.
  const answered = await fetch(`${backend.BACKEND_URL}/rest/v1/rpc/submit_advance_form`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' },
    body: JSON.stringify({ p_token: requests[0].token, p_response_data: JSON.stringify({ 'Venue Contact Name': 'Sam Stage', 'Venue Contact Email': 'sam@venue.test', 'Sound Check Time': '16:30' }) }),
  });
  assert.equal(answered.status, 200);
  await page.getByRole('button', { name: 'Sync' }).click();
  await general.getByText('Submitted', { exact: true }).waitFor();
  await general.getByText('Sam Stage').waitFor();
  assert.equal(await page.getByText('1 / 3 sent · 1 submitted').count(), 1);
  await shootBoth(page, 'advance-response');

  // The answers go into the day sheet: the sound check becomes the day's schedule item.
  await general.getByRole('button', { name: 'Copy to Day Sheet' }).click();
  await general.getByRole('link', { name: 'View updated day' }).waitFor();
  await alerts.shown('✅ Copied to Tourvane day sheet (3 fields updated)');
  const items = await serviceRows(backend, `tourvane_schedule_items?venue_id=eq.${date.id}&select=title,start_time`);
  assert.deepEqual(items, [{ title: 'Soundcheck', start_time: '16:30' }]);
  const contacts = await serviceRows(backend, `tourvane_contacts?venue_id=eq.${date.id}&select=name,email,role`);
  assert.deepEqual(contacts, [{ name: 'Sam Stage', email: 'sam@venue.test', role: 'Venue Contact' }]);
});

test('an advance whose mail did not go stays unsent and is offered again', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('advance-unsent');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Una Unsent' });
  const { tour, date } = await tourWithDate(backend, email);
  // A card file from elsewhere: the mail function refuses to send it, for every recipient.
  await insertAsService(backend, 'advance_contact_groups', { id: randomUUID(), tour_id: tour.id, venue_id: date.id,
    general_contacts: 'a@x.com, b@y.com', general_files: [{ filename: 'elsewhere.pdf', url: 'https://elsewhere.test/plan.pdf' }] });

  const { page, alerts } = await signedInOwner(t, email);
  await moveWithinApp(page, `/advance?id=${tour.id}`);
  const general = page.getByTestId('advance-card-general');
  await general.getByText('Ready to send').waitFor();
  await general.getByRole('button', { name: 'Expand' }).click();
  await general.getByText('elsewhere.pdf').waitFor();

  await general.getByRole('button', { name: 'Send advance' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Send', exact: true }).click();
  await page.getByText('Sent to 0 recipients, failed for 2', { exact: true }).waitFor();
  await alerts.shown(/⚠️ Sent to 0 recipients, failed for 2/);
  const banner = page.getByRole('alert').filter({ hasText: 'Failed to Send Advance' });
  await banner.waitFor();
  await shootBoth(page, 'advance-send-failed', { fullPage: false });
  await banner.getByRole('button', { name: 'Dismiss' }).click();
  await banner.waitFor({ state: 'detached' });
  // Neither shown nor counted as sent, and offered again.
  await general.getByText('Ready to send').waitFor();
  assert.equal(await general.getByText('Sent · waiting').count(), 0);
  const failed = await serviceRows(backend, `advance_requests?tour_id=eq.${tour.id}&select=status`);
  assert.deepEqual(failed.map((r) => r.status), ['failed', 'failed']);
  await page.getByRole('button', { name: 'Send all (3)' }).waitFor();
  await shootBoth(page, 'advance-unsent');

  // Without the file the card's advance goes through "Send all".
  await general.getByRole('button', { name: 'Remove elsewhere.pdf' }).click();
  await eventually(backend, `advance_contact_groups?tour_id=eq.${tour.id}&select=general_files`, (rows) => rows[0]?.general_files?.length === 0);
  await page.getByRole('button', { name: 'Send all (3)' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Send all' }).click();
  await general.getByText('Sent · waiting').waitFor();
  const mails = await serviceRows(backend, 'mail_outbox?recipient=in.(a@x.com,b@y.com)&select=html_body&order=created_at.desc&limit=20');
  const sent = await serviceRows(backend, `advance_requests?tour_id=eq.${tour.id}&status=eq.sent&select=token`);
  assert.equal(sent.length, 2);
  for (const { token } of sent) assert.ok(mails.some((m) => m.html_body.includes(token)), 'each sent request has its mail');
});

test('the conversation panel copies an answer into a day the user picks, asking before it replaces a value and which item takes a time', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('advance-panel-copy');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Cora Copy' });
  const { tour, date } = await tourWithDate(backend, email);
  const apollo = { id: randomUUID(), tour_id: tour.id, name: 'Apollo', city: 'Manchester', country: 'GB', date: '2026-07-06', day_type: 'show_day' };
  await insertAsService(backend, 'tour_dates', apollo);
  // The day's own schedule, as a template lays it out: its load-in and headline carry other titles, and two items open doors.
  await scheduleOf(backend, tour, apollo, [['Soundcheck', 'soundcheck', '15:00'], ['Get-in / Load-in', 'tourvane', '14:00', '15:00'],
    ['Zoë & the Łódź Lights', 'headline', '21:00', '22:30'], ['Doors – strefa VIP', 'doors', '18:30'], ['Doors', 'doors', '19:00']]);
  // Answered for a show date that has since been removed from the tour: no day matches by itself.
  await answeredGeneralAdvance(backend, tour, date, randomUUID(), { 'Venue Contact Name': 'Sam Stage', 'Venue Contact Email': 'sam@venue.test',
    'Sound Check Time': '16:30', 'Additional Notes': 'Load via the back lane', 'Load In Time': '13:00', 'Stage Time': '21:00', 'Doors Open Time': '19:30' });

  const { page, alerts, panel } = await copyingFromPanel(t, email, tour, date);
  const choose = page.getByRole('dialog', { name: 'Select Tourvane Day' });
  await choose.getByText('No matching day found automatically. Please select which Tourvane day to copy this response to:').waitFor();
  await choose.getByText('Manchester • Jul 6, 2026').waitFor();
  await shootBoth(page, 'advance-copy-choose-day', { fullPage: false });
  await choose.getByRole('listitem').filter({ hasText: 'Apollo' }).getByRole('button', { name: 'Select' }).click();

  const replace = page.getByRole('dialog', { name: 'Replace Existing Values?' });
  await replace.getByText('The following fields already have values in the Tourvane day sheet:').waitFor();
  await replace.getByText('SOUNDCHECK TIME').waitFor();
  assert.match(await replace.innerText(), /Current:\s*15:00\s*→\s*New:\s*16:30/);
  // The load-in time goes to the day's own load-in item; the headline's time is already there; the user picks which doors item.
  assert.match(await replace.innerText(), /LOAD IN TIME \("Get-in \/ Load-in"\)\s*Current:\s*14:00\s*→\s*New:\s*13:00/);
  assert.equal(await replace.getByText('STAGE TIME').count(), 0);
  const doorsChoice = replace.getByRole('combobox', { name: /Several schedule items match/ });
  assert.deepEqual(await doorsChoice.locator('option').allInnerTexts(), ['18:30 Doors – strefa VIP', '19:00 Doors']);
  await doorsChoice.selectOption({ label: '19:00 Doors' });
  assert.match(await replace.innerText(), /DOORS TIME \("Doors"\)\s*Current:\s*19:00\s*→\s*New:\s*19:30/);
  await page.setViewportSize({ width: 1280, height: 800 });
  await shootBoth(page, 'advance-copy-replace', { fullPage: false });
  await replace.getByRole('button', { name: 'Replace Values' }).click();
  await panel.getByRole('link', { name: 'View Updated Day' }).waitFor();
  await alerts.shown('✅ Copied to Tourvane day sheet (6 fields updated)');
  assert.deepEqual(await serviceRows(backend, `tourvane_contacts?venue_id=eq.${apollo.id}&select=name,email`), [{ name: 'Sam Stage', email: 'sam@venue.test' }]);
  const schedule = await serviceRows(backend, `tourvane_schedule_items?venue_id=eq.${apollo.id}&select=title,start_time,end_time&order=start_time`);
  assert.deepEqual(schedule.map((i) => `${i.start_time}–${i.end_time ?? ''} ${i.title}`), [
    '13:00–14:00 Get-in / Load-in', '16:30– Soundcheck', '18:30– Doors – strefa VIP', '19:30– Doors', '21:00–22:30 Zoë & the Łódź Lights',
  ]);
  assert.equal((await serviceRows(backend, `tourvane_notes?venue_id=eq.${apollo.id}&select=section`)).length, 1);

  // The same answer again: nothing new to write, and the page says so rather than reporting a copy.
  await panel.getByRole('button', { name: 'Copy to Day Sheet' }).click();
  await choose.getByRole('listitem').filter({ hasText: 'Apollo' }).getByRole('button', { name: 'Select' }).click();
  await alerts.shown('ℹ️ Nothing new to copy: the Tourvane day sheet already holds these answers (7 unchanged).');

  await panel.getByRole('link', { name: 'View Updated Day' }).click();
  await page.waitForURL((url) => url.pathname === '/tourvane-tour' && url.searchParams.get('venueId') === apollo.id);
  assert.equal(new URL(page.url()).searchParams.get('date'), '2026-07-06');
});

test('a copy goes on past a time that is no clock time, and offers a new item where it only guessed the item by its title', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('advance-odd-times');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Oskar Północ' });
  const { tour, date } = await tourWithDate(backend, email);
  // The day's own load-in, a general item that only mentions a stage door, and a general item titled like the show time.
  await scheduleOf(backend, tour, date, [['Get-in / Load-in', 'tourvane', '14:00', '15:00'], ['Meet runner at stage door', 'general', '17:30'],
    ['Stage', 'general', '20:45']]);
  // Half past midnight written as the show day's "24:30".
  await answeredGeneralAdvance(backend, tour, date, date.id, { 'Venue Contact Name': 'Łucja Nocna', 'Load In Time': '24:30', 'Doors Open Time': '19:30',
    'Stage Time': '21:00' });

  const { page, alerts } = await copyingFromPanel(t, email, tour, date);
  const replace = page.getByRole('dialog', { name: 'Replace Existing Values?' });
  await replace.getByText('The following fields already have values in the Tourvane day sheet:').waitFor();
  assert.match(await replace.innerText(), /LOAD IN TIME \("Get-in \/ Load-in"\)\s*Current:\s*14:00\s*→\s*New:\s*24:30/);
  assert.match(await replace.innerText(), /STAGE TIME \("Stage"\)\s*Current:\s*20:45\s*→\s*New:\s*21:00/);
  assert.equal(await replace.getByText('DOORS TIME').count(), 0, 'a stage door is not the doors');
  const stage = replace.getByRole('radiogroup', { name: 'STAGE TIME' });
  assert.equal(await stage.getByRole('radio', { name: 'Replace' }).isChecked(), true);
  await stage.getByRole('radio', { name: 'Add as a new item' }).check();
  assert.match(await replace.innerText(), /STAGE TIME\s*Current:\s*→\s*New:\s*21:00/);
  await page.setViewportSize({ width: 1280, height: 800 });
  await shootBoth(page, 'advance-copy-guess', { fullPage: false });
  await replace.getByRole('button', { name: 'Replace Values' }).click();
  await alerts.shown('✅ Copied to Tourvane day sheet (4 fields updated)');
  const schedule = await serviceRows(backend, `tourvane_schedule_items?venue_id=eq.${date.id}&select=title,start_time,end_time&order=title,start_time`);
  assert.deepEqual(schedule.map((i) => `${i.start_time}–${i.end_time ?? ''} ${i.title}`), [
    '19:30– Doors', '24:30–15:00 Get-in / Load-in', '17:30– Meet runner at stage door', '20:45– Stage', '21:00– Stage',
  ]);
  assert.deepEqual(await serviceRows(backend, `tourvane_contacts?venue_id=eq.${date.id}&select=name`), [{ name: 'Łucja Nocna' }]);
});

test('the Advance page without a tour asks for one and leads back to the tours', async (t) => {
  const email = uniqueEmail('advance-no-tour');
  await createConfirmedAccount(await readBackendEnv(), { email, password: PASSWORD, fullName: 'Nora None' });
  const { page } = await signedInOwner(t, email);
  await moveWithinApp(page, '/advance');
  await page.getByRole('heading', { name: 'No Tour Selected' }).waitFor();
  await page.getByText('Please select a tour to continue.').waitFor();
  await shootBoth(page, 'advance-no-tour', { fullPage: false });
  await page.getByRole('link', { name: 'Back to Tour Selection' }).click();
  await page.waitForURL((url) => url.pathname === '/');
});

test('the public form: without a token, answered once, and the thank-you card on reopening', async (t) => {
  const backend = await readBackendEnv();
  const { tour, date } = await tourWithDate(backend, uniqueEmail('advance-form-owner'));
  const token = randomUUID();
  await insertAsService(backend, 'advance_requests', {
    id: randomUUID(), tour_id: tour.id, venue_id: date.id, venue_name: date.name, show_date: date.date, category: 'production',
    recipient_email: 'pm@venue.test', status: 'sent', sent_at: new Date().toISOString(), token,
    expires_at: new Date(Date.now() + 21 * 86400000).toISOString(), form_template_version: 1,
  });
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await watchedPage(t, browser.context);
  await page.setViewportSize({ width: 1100, height: 900 });
  const alerts = await collectMessages(page);

  await page.goto(`${shared.site.url}/advance-form`);
  await page.getByText('Invalid link - no token provided').waitFor();
  await page.goto(`${shared.site.url}/advance-form?token=${randomUUID()}`);
  await page.getByText('Invalid or expired link', { exact: true }).waitFor();

  for (const [theme, light] of [['dark', 'false'], ['light', 'true']]) {
    await page.evaluate((value) => localStorage.setItem('light_mode', value), light);
    await page.goto(`${shared.site.url}/advance-form?token=${token}`);
    await page.getByRole('heading', { name: 'Production Form' }).waitFor();
    if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/advance-form-${theme}.png`, fullPage: true });
  }
  await page.getByText(/Sunday,? 5 July 2026/).waitFor();
  const [opened] = await serviceRows(backend, `advance_requests?token=eq.${token}&select=status,opened_at`);
  assert.equal(opened.status, 'opened');

  await page.getByLabel('Production Manager Name').fill('Pat Producer');
  await page.getByLabel('Production Manager Email').fill('pat@venue.test');
  await page.getByLabel('Production Manager Phone').fill('+44 20 0000');
  await page.getByLabel('Power Available').fill('63A three-phase');
  await page.getByPlaceholder('…or paste a Google Drive / Dropbox link').first().fill('not a link');
  await page.getByRole('button', { name: 'Add link' }).first().click();
  await page.getByText('Please enter a valid URL').waitFor();
  await page.getByRole('button', { name: 'Submit Form' }).click();
  await page.getByRole('heading', { name: 'Thank You!' }).waitFor();
  if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/advance-form-thanks-light.png`, fullPage: true });
  assert.deepEqual(alerts.errors, []);

  const [response] = await serviceRows(backend, `advance_responses?tour_id=eq.${tour.id}&select=response_data,category`);
  const answers = JSON.parse(response.response_data);
  assert.equal(answers['Production Manager Name'], 'Pat Producer');
  assert.equal(answers['Power Available'], '63A three-phase');
  assert.equal(response.category, 'production');
  const [submitted] = await serviceRows(backend, `advance_requests?token=eq.${token}&select=status,opened_at`);
  assert.deepEqual(submitted, { status: 'submitted', opened_at: opened.opened_at });

  await page.goto(`${shared.site.url}/advance-form?token=${token}`);
  await page.getByRole('heading', { name: 'Thank You!' }).waitFor();
});
