// The day sheet's notes, attachments, venue details, key contacts and guest list in Chromium against the built
// front end and the running local backend: an administrator adds a note, a file with an unusual name, a
// contact, a confirmed guest and venue details (Auto-Fill names the missing places provider); a viewer submits a
// note that waits for approval and a guest that stays pending.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { localDay } from './support/days.mjs';
import { shootBoth } from './support/screens.mjs';
import { collectMessages, nextMessage } from './support/feedback.mjs';

const shared = useSite();

async function shoot(page, name) {
  // Tall enough for every section without a full-page capture (which repeats the sticky bar half-way down).
  await page.setViewportSize({ width: 1400, height: 2300 });
  await shootBoth(page, name, { fullPage: false });
}

async function openDaySheet(page, tourId) {
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}`);
  await page.getByTestId('day-header').waitFor();
}

test('day-sheet sections: notes, files, venue details, contacts and guests by permission', async (t) => {
  const backend = await readBackendEnv();
  const run = randomUUID().slice(0, 8);
  const adminEmail = uniqueEmail('dss-admin');
  const adminId = await createConfirmedAccount(backend, { email: adminEmail, password: 'admin-pass-1', fullName: 'Ada Admin' });
  const viewerEmail = uniqueEmail('dss-viewer');
  await createConfirmedAccount(backend, { email: viewerEmail, password: 'viewer-pass-1', fullName: 'Vic Viewer' });
  const artist = { id: randomUUID(), name: `Rowan ${run}`, owner_email: adminEmail };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artist.id, user_id: adminId, role: 'admin' });
  await insertAsService(backend, 'artist_permissions', {
    id: randomUUID(), artist_id: artist.id, artist_name: artist.name, user_email: viewerEmail, permission_level: 'viewer', allowed_modules: ['tourvane'],
  });
  const tourId = randomUUID();
  const dayId = randomUUID();
  await insertAsService(backend, 'tours', { id: tourId, name: 'Rowan Tour', artist_id: artist.id, artist_name: artist.name, status: 'active', home_country: 'GB' });
  await insertAsService(backend, 'tour_dates', { id: dayId, tour_id: tourId, date: localDay(0), name: `Corn Hall ${run}`, city: `Leeds ${run}`, country: 'GB', day_type: 'show_day' });

  // The administrator.
  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1400, height: 1100 });
  await signIn(page, shared.site.url, adminEmail, 'admin-pass-1');
  await openDaySheet(page, tourId);
  // This backend has no maps provider: the day map says so, naming the setting; the Nearby panel, without a
  // places provider, cannot look the venue up.
  await page.getByText("Couldn't load the map: The maps provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_MAPS_PROVIDER_URL.").waitFor();
  await page.getByText("Couldn't find this venue via Google.", { exact: false }).waitFor();

  const notes = page.getByTestId('notes-section');
  await notes.getByText('No notes yet').waitFor();
  await notes.getByRole('button', { name: 'Add Note' }).click();
  await notes.locator('.ql-editor').fill('Stage opens at 14:00');
  await notes.getByTestId('note-form').getByRole('button', { name: 'Add Note' }).click();
  await notes.getByTestId('note-card').filter({ hasText: 'Stage opens at 14:00' }).waitFor();

  const files = page.getByTestId('attachments-section');
  await files.getByText('No files yet').waitFor();
  await files.getByTestId('attachment-input').setInputFiles({ name: 'Set list (final): night?.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n') });
  await files.getByTestId('attachment-row').filter({ hasText: 'Set_list_(final)-_night-.pdf' }).waitFor();
  const [attachment] = await eventually(backend, `tourvane_attachments?tour_id=eq.${tourId}`, (list) => list.length === 1);
  assert.equal(attachment.file_name, 'Set_list_(final)-_night-.pdf');
  assert.deepEqual(attachment.visible_to, []);

  const venue = page.getByTestId('venue-details-section');
  await venue.getByText('No venue details yet').waitFor();
  const alerted = nextMessage(await collectMessages(page));
  await venue.getByRole('button', { name: 'Auto-Fill' }).click();
  assert.match(await alerted, /TOURVANE_PLACES_PROVIDER_URL/);
  await venue.getByRole('button', { name: 'Add', exact: true }).click();
  await venue.getByLabel('Address').fill('1 Market St, Leeds LS1 6DT');
  await venue.getByLabel('Capacity').fill('1200');
  await venue.getByLabel('Venue Type').selectOption('theatre');
  await venue.getByTestId('venue-detail-form').getByRole('button', { name: 'Add', exact: true }).click();
  const detail = venue.getByTestId('venue-detail-card');
  await detail.getByText('1 Market St, Leeds LS1 6DT').waitFor();
  await detail.getByText('Theatre').waitFor();

  const contacts = page.getByTestId('contacts-section');
  await contacts.getByText('No contacts yet').waitFor();
  await contacts.getByRole('button', { name: 'Add' }).click();
  await contacts.getByLabel('Name *').fill('Paula Promoter');
  await contacts.getByLabel('Role').fill('Promoter');
  await contacts.getByLabel('Phone').fill('0113 496 0000');
  await contacts.getByRole('button', { name: 'Add Contact' }).click();
  await contacts.getByTestId('contact-card').filter({ hasText: 'Paula Promoter' }).waitFor();
  await contacts.getByTestId('phone-actions').click();
  for (const action of ['Call', 'Send SMS', 'WhatsApp message']) await page.getByRole('menuitem', { name: action }).waitFor();
  await page.keyboard.press('Escape');

  const guests = page.getByTestId('guest-list-section');
  await guests.getByRole('heading', { name: 'Guest List (0/10)' }).waitFor();
  await guests.getByRole('button', { name: 'Add Guest' }).click();
  await guests.getByLabel('Guest Name *').fill('Ann "Annie" Lee');
  await guests.getByLabel('+1s').fill('1');
  await guests.getByRole('button', { name: 'Add & Confirm' }).click();
  await guests.getByRole('heading', { name: 'Guest List (1/10)' }).waitFor();
  await guests.getByText('2 total seats · 0 pending').waitFor();
  await shoot(page, 'day-sheet-sections-admin');

  // The viewer, on a device of their own (one browser profile holds one session).
  const viewerBrowser = await launchBrowser();
  const viewer = await watchedPage(t, viewerBrowser.context);
  t.after(() => viewerBrowser.close());
  await viewer.setViewportSize({ width: 1400, height: 1100 });
  await signIn(viewer, shared.site.url, viewerEmail, 'viewer-pass-1');
  await openDaySheet(viewer, tourId);
  const viewerNotes = viewer.getByTestId('notes-section');
  await viewerNotes.getByTestId('note-card').filter({ hasText: 'Stage opens at 14:00' }).waitFor();
  await viewerNotes.getByRole('button', { name: 'Submit Note' }).click();
  await viewerNotes.getByText('This note will be sent to the tour admins for approval before everyone can see it.').waitFor();
  await viewerNotes.locator('.ql-editor').fill('Can we get towels?');
  await viewerNotes.getByRole('button', { name: 'Submit for Approval' }).click();
  await viewerNotes.getByTestId('note-card').filter({ hasText: 'Waiting for approval' }).filter({ hasText: 'Can we get towels?' }).waitFor();
  const [submitted] = await eventually(backend, `tourvane_notes?tour_id=eq.${tourId}&status=eq.pending`, (list) => list.length === 1);
  assert.equal(submitted.submitted_by.toLowerCase(), viewerEmail.toLowerCase());

  assert.equal(await viewer.getByTestId('contacts-section').getByRole('button', { name: 'Add' }).count(), 0, 'viewers do not add contacts');
  await viewer.getByTestId('attachments-section').getByTestId('attachment-row').filter({ hasText: 'Set_list_(final)-_night-.pdf' }).waitFor();

  const viewerGuests = viewer.getByTestId('guest-list-section');
  await viewerGuests.getByRole('button', { name: 'Add Guest' }).click();
  await viewerGuests.getByLabel('Guest Name *').fill('Bob Pending');
  await viewerGuests.getByLabel('+1s').fill('2');
  await viewerGuests.getByRole('button', { name: 'Submit for Approval' }).click();
  await viewerGuests.getByText('5 total seats · 1 pending').waitFor();
  await viewerGuests.getByRole('heading', { name: 'Guest List (1/10)' }).waitFor();
  const pendingGuest = await eventually(backend, `guest_list_entries?tour_id=eq.${tourId}&status=eq.pending`, (list) => list.length === 1);
  assert.equal(pendingGuest[0].requested_by.toLowerCase(), viewerEmail.toLowerCase());
  await shoot(viewer, 'day-sheet-sections-viewer');

  // Back with the administrator: the submission waits for approval.
  await page.setViewportSize({ width: 1400, height: 1100 });
  await moveWithinApp(page, '/privacy');
  await openDaySheet(page, tourId);
  await notes.getByText('1 pending').waitFor();
  const waiting = notes.getByTestId('note-card').filter({ hasText: 'Can we get towels?' });
  await waiting.getByText('Pending — submitted by').waitFor();
  await waiting.getByRole('button', { name: 'Approve' }).click();
  await eventually(backend, `tourvane_notes?tour_id=eq.${tourId}&status=eq.approved`, (list) => list.length === 2);
  assert.equal(await notes.getByText('1 pending').count(), 0);
});
