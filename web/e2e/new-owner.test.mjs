// A new account finds its way in, in Chromium against the built front end and the running local backend, with no
// row written for it by the service key: signed up and confirmed through the link in its mail, it reaches Artist
// Management from the empty home page, creates its own artist and is offered "New Tour" on the artist's
// page.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { shootBoth } from './support/screens.mjs';

const shared = useSite();

test('A new owner: from the empty home page to their own artist, and its New Tour button', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('new-owner');
  await createConfirmedAccount(backend, { email, password: 'owner-pass-1', fullName: 'Nia New' });
  const artistName = `First Light ${randomUUID().slice(0, 8)}`;

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, shared.site.url, email, 'owner-pass-1');
  await page.getByText('No Artists Assigned').waitFor({ timeout: 20000 });
  await shootBoth(page, 'new-owner-home', { fullPage: false });
  await page.getByRole('link', { name: 'Artist Management' }).click({ timeout: 10000 });

  await page.getByRole('button', { name: 'New artist' }).click({ timeout: 20000 });
  await page.getByLabel('Artist name').fill(artistName);
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByText(artistName).first().waitFor({ timeout: 20000 });

  await moveWithinApp(page, `/artist-tours?artist=${encodeURIComponent(artistName)}`);
  await page.getByText('No Tours Yet').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: 'New Tour' }).waitFor({ timeout: 10000 });
  await shootBoth(page, 'new-owner-artist', { fullPage: false });
});
