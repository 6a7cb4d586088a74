// The signed-in frame in Chromium against the built front end and the running local backend: after
// signing in the header shows, its menus navigate, and the to-do panel stores a to-do.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { LandingPage } from './landing-page.mjs';
import { animationsSettled } from './support/screens.mjs';

const shared = useSite();

/** The user's to-dos as the backend holds them, once `ready` accepts them (the queue sends them shortly). */
async function backendTasksOf(backend, userId, ready) {
  const url = `${backend.BACKEND_URL}/rest/v1/tasks?select=title,completed_at&created_by=eq.${userId}`;
  const headers = { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` };
  let rows = [];
  for (let attempt = 0; attempt < 100 && !ready(rows); attempt++) {
    if (attempt > 0) await new Promise((done) => setTimeout(done, 100));
    const response = await fetch(url, { headers });
    assert.equal(response.status, 200, 'reading the tasks');
    rows = await response.json();
  }
  return rows;
}
const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;

test('the signed-in frame shows its header, navigates and keeps a to-do', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('frame');
  const userId = await createConfirmedAccount(backend, { email, password: 'frame-pass-1', fullName: 'Robin Road' });
  // One artist the user owns and one reached through a membership.
  const owned = randomUUID();
  const joined = randomUUID();
  // Artist names are unique on the backend: each run names its own.
  const ownedName = `Night Owls ${owned.slice(0, 8)}`;
  const joinedName = `Harbour Lights ${joined.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: owned, name: ownedName, owner_email: email.toUpperCase() });
  await insertAsService(backend, 'artists', { id: joined, name: joinedName, owner_email: uniqueEmail('owner') });
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: joined, user_id: userId, role: 'viewer' });

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 800 });
  const landing = await new LandingPage(page, shared.site.url).open();
  await landing.fill({ email, password: 'frame-pass-1' });
  await landing.submitButton('Sign In').click();

  const nav = page.getByRole('navigation', { name: 'Main' });
  await nav.waitFor();
  assert.equal(await nav.getByText('Home').count(), 1);
  assert.equal(await nav.getByText('Users').count(), 0, 'a plain user sees no user management');
  await page.getByRole('button', { name: 'Support' }).waitFor();
  // The home page under the frame: both artists as tiles; only the joined one can be left.
  await page.getByText('Select an artist to continue').waitFor();
  await page.getByText(joinedName).waitFor();
  await page.getByText(ownedName).waitFor();
  assert.equal(await page.getByTitle(`Remove yourself from ${joinedName}`).count(), 1);
  assert.equal(await page.getByTitle(`Remove yourself from ${ownedName}`).count(), 0);
  await page.getByText(email + ' | user').waitFor();
  if (SCREENSHOT) {
    await animationsSettled(page);
    await page.screenshot({ path: `${SCREENSHOT}/layout-dark.png` });
    await page.keyboard.press('Control+j');
    await page.getByRole('dialog', { name: 'To-do list' }).getByText('No open tasks.').waitFor();
    await page.screenshot({ path: `${SCREENSHOT}/layout-tasks-dark.png` });
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'To-do list' }).waitFor({ state: 'detached' });
  }

  // The avatar menu names the user and leads to the legal pages.
  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('menu').getByText('Robin Road', { exact: true }).waitFor();
  await page.getByRole('menu').getByText('Role: user').waitFor();
  await page.getByRole('menuitem', { name: 'Privacy Policy' }).click();
  await page.waitForURL(shared.site.url + '/privacy');
  await nav.getByText('Home').click();
  await page.waitForURL(shared.site.url + '/');

  // The theme switch is stored on the device.
  await page.getByTitle('Switch to Light Mode').click();
  assert.equal(await page.evaluate("localStorage.getItem('light_mode')"), 'true');
  assert.equal(await page.evaluate("document.documentElement.classList.contains('light-mode')"), true);

  // Ctrl+J opens the to-do list; a new to-do is listed and survives closing and reopening.
  await page.keyboard.press('Control+j');
  const panel = page.getByRole('dialog', { name: 'To-do list' });
  await panel.waitFor();
  await panel.getByPlaceholder('Add a task…').fill('Confirm load-in time');
  await panel.getByRole('button', { name: 'Add task' }).click();
  await panel.getByText('Confirm load-in time').waitFor();
  if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/layout-tasks-light.png` });
  await page.keyboard.press('Control+j');
  await panel.waitFor({ state: 'detached' });
  await page.evaluate("window.dispatchEvent(new Event('tourvane:openTasks'))");
  await page.getByRole('dialog', { name: 'To-do list' }).getByText('Confirm load-in time').waitFor();
  await page.keyboard.press('Escape');

  // The to-do reaches the backend whole, so reading the list again online keeps its title.
  assert.deepEqual(await backendTasksOf(backend, userId, (rows) => rows.length > 0), [{ title: 'Confirm load-in time', completed_at: null }]);
  await page.reload();
  await nav.waitFor();
  await page.keyboard.press('Control+j');
  await page.getByRole('dialog', { name: 'To-do list' }).getByText('Confirm load-in time').waitFor();
  await page.keyboard.press('Escape');

  // Narrow windows: the menu button opens the side menu; Escape closes it.
  await page.setViewportSize({ width: 600, height: 800 });
  await page.getByRole('button', { name: 'Open menu' }).click();
  const menu = page.getByRole('navigation', { name: 'Menu' });
  await menu.getByText('Robin Road').waitFor();
  if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/layout-narrow-menu.png` });
  await page.keyboard.press('Escape');
  await menu.waitFor({ state: 'detached' });
});
