// Artist management in Chromium against the built front end and the running local backend: an owner
// creates an artist, adds crew and contacts, renames it (a taken name is refused), approves an access
// request; the requester sees the outcome on their own requests page.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { collectMessages } from './support/feedback.mjs';
import { animationsSettled } from './support/screens.mjs';

const shared = useSite();
const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;

function serviceFetch(backend, path, init = {}) {
  return fetch(`${backend.BACKEND_URL}/rest/v1/${path}`, {
    ...init,
    headers: { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}`, 'content-type': 'application/json' },
  });
}

/** Writes one row as the signed-in user (a password sign-in on the backend). */
async function asUser(backend, email, password, table, row) {
  const signIn = await fetch(`${backend.BACKEND_URL}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  assert.equal(signIn.status, 200, 'signing in on the backend');
  const { access_token: token } = await signIn.json();
  return fetch(`${backend.BACKEND_URL}/rest/v1/${table}`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_PUBLIC_KEY, authorization: `Bearer ${token}`, 'content-type': 'application/json' },
    body: JSON.stringify(row),
  });
}

/** Switches the theme with the header's button (a reload would need the session again: it lives in memory). */
async function setTheme(page, light) {
  await page.getByTitle(light ? 'Switch to Light Mode' : 'Switch to Dark Mode').click();
}

test('an owner runs an artist and approves an access request; the requester sees it approved', async (t) => {
  const backend = await readBackendEnv();
  const run = randomUUID().slice(0, 8);
  const ownerEmail = uniqueEmail('artist-owner');
  const requesterEmail = uniqueEmail('artist-requester');
  const ownerId = await createConfirmedAccount(backend, { email: ownerEmail, password: 'owner-pass-1', fullName: 'Olive Owner' });
  await createConfirmedAccount(backend, { email: requesterEmail, password: 'requester-pass-1', fullName: 'Rita Requester' });
  const promoted = await serviceFetch(backend, `profiles?id=eq.${ownerId}`, { method: 'PATCH', body: JSON.stringify({ role: 'admin' }) });
  assert.ok(promoted.ok, 'making the owner an administrator');
  const takenName = `Taken Act ${run}`;
  await insertAsService(backend, 'artists', { id: randomUUID(), name: takenName, owner_email: uniqueEmail('someone') });

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 900 });
  const alerts = await collectMessages(page);
  await signIn(page, shared.site.url, ownerEmail, 'owner-pass-1');
  await page.getByRole('navigation', { name: 'Main' }).getByText('Artists').click();
  await page.getByRole('heading', { name: 'Artist & Crew Management' }).waitFor();
  await page.getByText('No artists yet — click "+ New artist" to add one.').waitFor();

  // A new artist.
  const name = `Night Owls ${run}`;
  await page.getByRole('button', { name: 'New artist' }).click();
  await page.getByLabel('Artist name').fill(name);
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByText('Artist created successfully.').waitFor();
  const tile = page.getByTestId('roster-tile').filter({ hasText: name });
  await tile.waitFor();
  const [artist] = await eventually(backend, `artists?select=id,owner_email&name=eq.${encodeURIComponent(name)}`, (rows) => rows.length === 1);
  assert.equal(artist.owner_email, ownerEmail);

  // Crew and contacts in the artist's dialog.
  await tile.getByRole('button', { name: `Open ${name}` }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('tab', { name: 'Crew' }).click();
  await dialog.getByText('No crew members yet. Add one above.').waitFor();
  await dialog.getByRole('button', { name: 'Add Crew' }).click();
  await dialog.getByLabel('Crew Name *').fill('Sam Stage');
  await dialog.getByLabel('Role').fill('Tour Manager');
  await dialog.getByLabel('Show Day Rate (£)').fill('250.50');
  await dialog.getByRole('button', { name: 'Add Crew' }).click();
  await dialog.getByTestId('crew-card').filter({ hasText: 'Sam Stage' }).waitFor();
  if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/artist-crew-dark.png` });

  await dialog.getByRole('tab', { name: 'Contacts' }).click();
  await dialog.getByRole('button', { name: 'Add Contact' }).click();
  await dialog.getByLabel('Name').fill('Mia Manager');
  await dialog.getByLabel('Email').fill('mia@example.com');
  await dialog.getByLabel('Role').selectOption('Management');
  await dialog.getByRole('button', { name: 'Save Contacts' }).click();
  await page.getByText('Contacts updated.').waitFor();
  await dialog.getByTestId('contact-row').filter({ hasText: 'Mia Manager' }).waitFor();

  await dialog.getByRole('tab', { name: 'Bank & Invoicing details' }).click();
  await dialog.getByText('Stored securely. Only visible to admin users.').waitFor();
  if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/artist-bank-dark.png` });
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });

  const crew = await eventually(backend, `crew_members?select=artist_name,crew_name,show_day_rate,travel_day_rate&crew_name=eq.Sam%20Stage&artist_name=eq.${encodeURIComponent(name)}`, (rows) => rows.length === 1);
  assert.deepEqual(crew, [{ artist_name: name, crew_name: 'Sam Stage', show_day_rate: 250.5, travel_day_rate: 0 }]);
  const contacts = await eventually(backend, `artist_contacts?select=name,role,sort_order&artist_id=eq.${artist.id}`, (rows) => rows.length === 1);
  assert.deepEqual(contacts, [{ name: 'Mia Manager', role: 'Management', sort_order: 0 }]);

  // Renaming to a taken name is refused; another name renames the crew with it.
  await tile.hover();
  await tile.getByRole('button', { name: 'Rename' }).click();
  await page.getByLabel('Artist name').fill(takenName);
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByText('Artist name already exists').waitFor();
  await page.getByText('This artist already exists - please contact the admin to join the crew or try another name').waitFor();
  const renamed = `Night Owls Live ${run}`;
  await page.getByLabel('Artist name').fill(renamed);
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByTestId('roster-tile').filter({ hasText: renamed }).getByText('1 crew').waitFor();
  const renamedCrew = await eventually(backend, `crew_members?select=artist_name&crew_name=eq.Sam%20Stage&artist_name=eq.${encodeURIComponent(renamed)}`, (rows) => rows.length === 1);
  assert.equal(renamedCrew.length, 1, 'the crew carries the new name');

  // The requester's request (sent as the request dialog sends it, without a status), approved by the owner.
  const asked = await asUser(backend, requesterEmail, 'requester-pass-1', 'artist_access_requests', {
    id: randomUUID(),
    artist_id: artist.id,
    artist_name: renamed,
    requester_user_email: requesterEmail,
    requester_user_name: 'Rita Requester',
    requested_role: 'editor',
    message: 'I tour manage them',
  });
  assert.ok(asked.ok, `asking for access: ${asked.status}`);
  await page.getByRole('tab', { name: 'Access Requests' }).click();
  await page.getByText('Pending Requests (1)').waitFor();
  await page.getByText('I tour manage them').waitFor();
  if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/access-requests-dark.png` });
  await page.getByRole('button', { name: 'Approve' }).click();
  await page.getByText('Pending Requests (0)').waitFor();
  await alerts.shown('Access request approved!');
  const [request] = await eventually(backend, `artist_access_requests?select=status,resolved_at,resolved_by_user_email&artist_id=eq.${artist.id}`, (rows) => rows[0]?.status === 'approved');
  assert.equal(request.status, 'approved');
  assert.ok(request.resolved_at, 'resolved_at is set');
  assert.equal(request.resolved_by_user_email, ownerEmail);
  const grants = await eventually(backend, `artist_permissions?select=user_email,permission_level,assigned_by_email&artist_id=eq.${artist.id}`, (rows) => rows.length > 0);
  assert.deepEqual(grants, [{ user_email: requesterEmail, permission_level: 'editor', assigned_by_email: ownerEmail }]);

  if (SCREENSHOT) {
    await setTheme(page, true);
    await page.getByRole('tab', { name: 'Artists & Crew' }).click();
    await page.getByTestId('roster-tile').first().waitFor();
    await animationsSettled(page);
    await page.screenshot({ path: `${SCREENSHOT}/artist-roster-light.png` });
    await page.getByRole('button', { name: `Open ${renamed}` }).click();
    await page.getByRole('dialog').getByRole('tab', { name: 'Crew' }).click();
    await page.getByRole('dialog').getByTestId('crew-card').waitFor();
    await page.screenshot({ path: `${SCREENSHOT}/artist-crew-light.png` });
    await page.keyboard.press('Escape');
    await page.getByRole('tab', { name: 'Access Requests' }).click();
    await page.getByText('Resolved Requests').waitFor();
    await page.screenshot({ path: `${SCREENSHOT}/access-requests-light.png` });
    await setTheme(page, false);
    await page.getByRole('tab', { name: 'Artists & Crew' }).click();
    await page.getByTestId('roster-tile').first().waitFor();
    await animationsSettled(page);
    await page.screenshot({ path: `${SCREENSHOT}/artist-roster-dark.png` });
  }

  // The requester's own page.
  const requesterBrowser = await launchBrowser();
  const requesterPage = await watchedPage(t, requesterBrowser.context, { close: () => requesterBrowser.close() });
  await requesterPage.setViewportSize({ width: 1280, height: 800 });
  await signIn(requesterPage, shared.site.url, requesterEmail, 'requester-pass-1');
  // Moved to within the page: loading the address anew would start without the session, which lives in memory.
  await moveWithinApp(requesterPage, '/my-access-requests');
  await requesterPage.getByRole('heading', { name: 'My Access Requests' }).waitFor();
  const resolved = requesterPage.getByTestId('my-resolved-request').filter({ hasText: renamed });
  await resolved.waitFor();
  assert.match(await resolved.innerText(), /Approved/);
  if (SCREENSHOT) {
    await requesterPage.screenshot({ path: `${SCREENSHOT}/my-access-requests-dark.png` });
    await setTheme(requesterPage, true);
    await requesterPage.getByTestId('my-resolved-request').waitFor();
    await requesterPage.screenshot({ path: `${SCREENSHOT}/my-access-requests-light.png` });
  }
});
