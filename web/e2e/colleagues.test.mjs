// Adding people a manager already works with, in Chromium against the built front end and the running local
// backend, from fresh sign-ups with non-Latin names: the new owner finds Artist Management from the header and
// home once their first artist exists; inviting an address says what is true (pending until they sign in, the
// invitation e-mail queued); a colleague of the first artist is put on a tour of the second (invited, since
// they are not yet its member) and invited into the second artist (known account); the colleague's open home
// page shows each artist without a reload, and the colleague then holds the tour.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { animationsSettled, shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';

const shared = useSite({ withBrowser: false });

/** A page of a browser of its own (one user per browser), signed in as `email`, at 1280×800. */
async function signedInPage(t, email, password) {
  const browser = await launchBrowser();
  const page = await watchedPage(t, browser.context, { close: () => browser.close() });
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, shared.site.url, email, password);
  return page;
}

async function createArtist(page, name) {
  await page.getByRole('button', { name: 'New artist' }).click();
  await page.getByLabel('Artist name').fill(name);
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByTestId('roster-tile').filter({ hasText: name }).waitFor();
}

async function inviteFromUsersTab(page, artistName, email) {
  await page.getByTestId('roster-tile').filter({ hasText: artistName }).getByRole('button', { name: `Open ${artistName}` }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('tab', { name: 'Users' }).click();
  await dialog.getByLabel('Email').fill(email);
  await dialog.getByRole('button', { name: 'Invite' }).click();
  return dialog;
}

test('a manager adds a colleague of their first artist to a second artist and its tour; the colleague sees both at once', async (t) => {
  const backend = await readBackendEnv();
  const run = randomUUID().slice(0, 6);
  const manager = { email: uniqueEmail('manager'), password: 'manager-pass-1' };
  const colleague = { email: uniqueEmail('colleague'), password: 'colleague-pass-1' };
  await createConfirmedAccount(backend, { ...manager, fullName: 'Zoë Łukasiewicz' });
  const colleagueId = await createConfirmedAccount(backend, { ...colleague, fullName: '田中 健二' });
  const first = `Zoë & the Łódź Lights ${run}`;
  const second = `東京 Strings ${run}`;

  // A fresh owner: from the empty home page to Artist Management, two artists.
  const page = await signedInPage(t, manager.email, manager.password);
  await page.getByText('No Artists Yet').waitFor();
  await page.getByRole('link', { name: 'Create Artist' }).click();
  await createArtist(page, first);
  await createArtist(page, second);

  // Back home: the header and the home page both lead to Artist Management again.
  await moveWithinApp(page, '/');
  await page.getByText('Select an artist to continue').waitFor();
  const nav = page.getByRole('navigation', { name: 'Main' });
  await nav.getByRole('link', { name: 'Artists' }).waitFor();
  await page.getByRole('main').getByRole('link', { name: 'Artist Management' }).waitFor();
  await animationsSettled(page);
  await shootBoth(page, 'colleagues-owner-home', { fullPage: false });
  await nav.getByRole('link', { name: 'Artists' }).click();
  await page.getByRole('button', { name: 'New artist' }).waitFor();

  // The colleague is signed in and sits on the home page, which has nothing yet.
  const theirs = await signedInPage(t, colleague.email, colleague.password);
  await theirs.getByText('No Artists Yet').waitFor();

  // Invited into the first artist: an address the manager does not know yet is pending, the mail is queued.
  const dialog = await inviteFromUsersTab(page, first, colleague.email);
  await page.getByText(`${colleague.email} is invited to this artist as viewer and stays pending until someone signs up or signs in with that address. An invitation e-mail is on its way.`).waitFor();
  const mails = await eventually(backend, `mail_outbox?recipient=eq.${encodeURIComponent(colleague.email)}&subject=like.*invited*&select=subject,text_body`, (rows) => rows.length >= 1);
  assert.equal(mails[0].subject, `Zoë Łukasiewicz invited you to ${first} on Tourvane`);
  // The colleague's open home page claims it and shows the artist, without a reload.
  await theirs.getByText(first).waitFor();
  await shootBoth(page, 'colleagues-users-tab', { fullPage: false });
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });

  // A tour of the second artist: the colleague (of the first artist only) is invited onto it.
  const [secondArtist] = await eventually(backend, `artists?select=id&name=eq.${encodeURIComponent(second)}`);
  const tourId = randomUUID();
  await insertAsService(backend, 'tours', { id: tourId, name: `Zima 2027: Łódź → 東京 ${run}`, artist_id: secondArtist.id, artist_name: second, status: 'planning' });
  await moveWithinApp(page, `/tour-users?id=${tourId}`);
  await page.getByRole('heading', { name: 'Tour Members' }).waitFor();
  await page.getByRole('button', { name: 'Add Member' }).first().click();
  const add = page.getByRole('dialog', { name: 'Add Tour Member' });
  await add.getByLabel('Email Address').fill(colleague.email.toUpperCase());
  await add.getByRole('button', { name: 'Add to Tour' }).click();
  await page.getByText(`${colleague.email} is invited to this tour as viewer and stays pending until someone signs up or signs in with that address.`, { exact: false }).waitFor();
  await page.getByText('Pending - joins when they sign in with this address').waitFor();
  await shootBoth(page, 'colleagues-tour-members', { fullPage: false });

  // Invited into the second artist: now a known account. The colleague's page shows it and claims the tour.
  await moveWithinApp(page, '/artist-management');
  await inviteFromUsersTab(page, second, colleague.email);
  await page.getByText(`${colleague.email} already has an account: they join this artist as viewer as soon as they are signed in. An invitation e-mail is on its way.`).waitFor();
  await theirs.getByText(second).waitFor();
  await animationsSettled(theirs);
  await shootBoth(theirs, 'colleagues-colleague-home', { fullPage: false });
  const claimed = await eventually(backend, `tour_members?tour_id=eq.${tourId}&select=user_id,invited_email`, (rows) => rows[0]?.user_id === colleagueId);
  assert.deepEqual(claimed, [{ user_id: colleagueId, invited_email: null }]);
});
