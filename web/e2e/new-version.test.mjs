// A tab left open while a new build of the front end replaces the one it runs, in Chromium against a copy of the
// built front end and the running local backend: the next page the tab loads lazily has no script any more. The
// tab says that a new version of Tourvane is available and offers to reload, and the page on screen stays with
// what the user typed in it, instead of the crash screen.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cp, mkdtemp, rename, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createConfirmedAccount, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp, serveDist } from './support/browser.mjs';
import { watchedPage } from './support/harness.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';

const DIST = resolve(import.meta.dirname, '../dist');
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
];

test('a page script replaced by a new build: the tab says a new version is available and keeps what was typed', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('new-version');
  await createConfirmedAccount(backend, { email, password: 'new-version-1', fullName: 'Kenji Sato' });
  // The tab's own copy of the build, so that replacing it touches no other walk.
  const folder = await mkdtemp(join(tmpdir(), 'tourvane-build-'));
  await cp(DIST, folder, { recursive: true });
  const site = await serveDist(folder);
  const browser = await launchBrowser({ viewport: SIZES[0] });
  t.after(async () => {
    await browser.close();
    await site.close();
    await rm(folder, { recursive: true, force: true });
  });
  const page = await watchedPage(t, browser.context);
  await signIn(page, site.url, email, 'new-version-1');
  await moveWithinApp(page, '/profile');
  const firstName = page.getByLabel('First Name');
  await firstName.waitFor();
  await firstName.fill('Kenji 健二');

  // A new build: the page scripts this tab was built with are gone from the server.
  await rename(join(folder, 'assets'), join(folder, 'assets-replaced'));
  await moveWithinApp(page, '/privacy');

  const notice = page.getByTestId('new-version-notice');
  const shown = page.getByText(/A new version of Tourvane is available|Something went wrong/).first();
  await shown.waitFor();
  assert.equal(await page.getByText('Something went wrong').count(), 0, 'no crash screen');
  await notice.getByText('A new version of Tourvane is available').waitFor();
  await notice.getByRole('button', { name: 'Reload' }).waitFor();
  assert.equal(await firstName.inputValue(), 'Kenji 健二', 'what the user typed is still there');
  for (const size of SIZES) {
    await page.setViewportSize(size);
    await shootBoth(page, `new-version-notice-${size.width}`, { fullPage: false });
  }

  // Reloading loads the new build, which has its scripts.
  await rename(join(folder, 'assets-replaced'), join(folder, 'assets'));
  await notice.getByRole('button', { name: 'Reload' }).click();
  await page.getByRole('heading', { name: 'Privacy Policy' }).waitFor();
  assert.equal(await notice.count(), 0);
});
