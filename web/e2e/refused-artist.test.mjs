// An artist made offline under a name someone else took meanwhile, in Chromium against the built front end and
// the running local backend: back online the artist page says which artist was not sent, why in the user's words,
// what waits for it and the way out, and so does the queue's popover; renamed on the page, the artist is sent
// with what waited for it.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { animationsSettled, shootBoth } from './support/screens.mjs';
import { collectMessages } from './support/feedback.mjs';

const shared = useSite();

test('a refused artist is told on its page and in the queue, and a rename there sends it with what waited', async (t) => {
  const backend = await readBackendEnv();
  const run = randomUUID().slice(0, 8);
  const email = uniqueEmail('refused-owner');
  await createConfirmedAccount(backend, { email, password: 'owner-pass-1', fullName: 'Olive Owner' });
  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 800 });
  const messages = await collectMessages(page);
  await signIn(page, shared.site.url, email, 'owner-pass-1');
  await page.getByRole('link', { name: 'Create Artist' }).click();
  await page.getByRole('heading', { name: 'Artist & Crew Management' }).waitFor();

  // Offline: a new artist and a contact of it.
  await shared.browser.context.setOffline(true);
  t.after(() => shared.browser.context.setOffline(false));
  await page.getByRole('button', { name: /^Offline/ }).waitFor();
  const name = `Night Owls ${run}`;
  await page.getByRole('button', { name: 'New artist' }).click();
  await page.getByLabel('Artist name').fill(name);
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByText('Artist created successfully.').waitFor();
  const tile = page.getByTestId('roster-tile').filter({ hasText: name });
  await tile.getByRole('button', { name: `Open ${name}` }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('tab', { name: 'Contacts' }).click();
  await dialog.getByRole('button', { name: 'Add Contact' }).click();
  await dialog.getByLabel('Name').fill('Mia Manager');
  await dialog.getByRole('button', { name: 'Save Contacts' }).click();
  await page.getByText('Contacts updated.').waitFor();
  await page.getByText('Contacts updated.').waitFor({ state: 'detached' });
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });

  // Meanwhile someone else takes the name; back online, the artist is refused.
  await insertAsService(backend, 'artists', { id: randomUUID(), name, owner_email: uniqueEmail('someone') });
  await shared.browser.context.setOffline(false);

  const notice = page.getByTestId('refused-record');
  await notice.getByText(`Artist "${name}" could not be sent`).waitFor();
  assert.deepEqual(
    (await notice.locator('p').allInnerTexts()).map((line) => line.trim()),
    [
      `Artist "${name}" could not be sent`,
      `An artist named "${name}" already exists.`,
      '2 records waiting for it: an artist membership, contact "Mia Manager".',
      'Rename the artist to send it, or discard it.',
    ],
  );
  await tile.getByText('Not sent').waitFor();
  await animationsSettled(page);
  await shootBoth(page, 'refused-artist-roster', { fullPage: false });

  // The queue's popover names the same record, its reason and what waits for it.
  await page.getByRole('button', { name: '1 sync failure' }).click();
  const popover = page.getByRole('dialog');
  const refused = popover.getByRole('list', { name: 'Records not sent' });
  await refused.getByText(`An artist named "${name}" already exists.`).waitFor();
  await refused.getByText('2 records waiting for it: an artist membership, contact "Mia Manager".').waitFor();
  const queued = popover.getByRole('list', { name: 'Queued items' });
  await queued.getByText('Contact "Mia Manager": waits for artist').first().waitFor();
  await animationsSettled(page);
  await shootBoth(page, 'refused-artist-queue', { fullPage: false });
  await page.keyboard.press('Escape');

  // So do the badge's details.
  await page.getByRole('button', { name: '1 failed to sync — click for options' }).click();
  await page.getByRole('button', { name: 'View details + copy diagnostic to clipboard' }).click();
  const details = await messages.shown(/^Sync Queue Status:/);
  for (const line of [
    '✓ Pending: 2 (2 waiting for records that could not be sent)',
    `• artists (create) — Artist "${name}": An artist named "${name}" already exists.`,
    '   2 records waiting for it: an artist membership, contact "Mia Manager".',
    '   Rename the artist to send it, or discard it.',
  ]) {
    assert.ok(details.split('\n').includes(line), `the details say: ${line}\n${details}`);
  }
  await animationsSettled(page);
  await shootBoth(page, 'refused-artist-details', { fullPage: false });

  // Renamed on the page, it is sent, and what waited for it follows.
  const renamed = `Night Owls Live ${run}`;
  await notice.getByRole('button', { name: 'Rename' }).click();
  await page.getByLabel('Artist name').fill(renamed);
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByTestId('refused-record').waitFor({ state: 'detached' });
  const [artist] = await eventually(backend, `artists?select=id,name,owner_email&name=eq.${encodeURIComponent(renamed)}`);
  assert.equal(artist.owner_email, email);
  await eventually(backend, `artist_members?select=role&artist_id=eq.${artist.id}`, (rows) => rows.length === 1 && rows[0].role === 'admin');
  await eventually(backend, `artist_contacts?select=name&artist_id=eq.${artist.id}`, (rows) => rows.length === 1 && rows[0].name === 'Mia Manager');
  await page.getByTestId('roster-tile').filter({ hasText: renamed }).waitFor();
  assert.equal(await page.getByText('Not sent').count(), 0, 'nothing is marked unsent any more');
});
