// The people pages in Chromium against the built front end and the running local backend: inviting
// an unknown address and joining by the mailed link, answering an invitation on the invitations
// page, keeping one's profile and deleting the account, and a support message answered by an
// administrator even when the answer's mail cannot be sent.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, serviceRows, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { shootBoth } from './support/screens.mjs';
import { LandingPage, signIn } from './landing-page.mjs';

const shared = useSite({ withBrowser: false });
const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;

const serviceHeaders = (backend) => ({ apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}`, 'content-type': 'application/json' });

async function servicePatch(backend, table, filter, changes) {
  const response = await fetch(`${backend.BACKEND_URL}/rest/v1/${table}?${filter}`, { method: 'PATCH', headers: serviceHeaders(backend), body: JSON.stringify(changes) });
  assert.ok(response.ok, `updating ${table}`);
}

/** A page of a browser of its own (one user per browser), nobody signed in yet. */
async function ownBrowserPage(t, label) {
  const browser = await launchBrowser();
  const page = await watchedPage(t, browser.context, { close: () => browser.close() });
  if (process.env.TOURVANE_E2E_CONSOLE) page.on('console', (message) => console.log(`[page ${label}]`, message.text()));
  await page.setViewportSize({ width: 1280, height: 860 });
  return page;
}

/** A page of a browser of its own, signed in as `email`. */
async function signedInPage(t, email, password) {
  const page = await ownBrowserPage(t, email);
  await signIn(page, shared.site.url, email, password);
  return page;
}

/**
 * Leaves the user management page and opens it again, so it reads afresh. The page must be gone before the way
 * back: two moves in a row can reach the app before it has rendered the first, leaving the page as it was.
 */
async function reopenUserManagement(page) {
  await moveWithinApp(page, '/');
  await page.getByRole('heading', { name: 'User Management' }).waitFor({ state: 'detached' });
  await moveWithinApp(page, '/user-management');
  await page.getByRole('heading', { name: 'User Management' }).waitFor();
}

test('an administrator invites an unknown address; the invitee signs up and joins by the link', async (t) => {
  const backend = await readBackendEnv();
  const adminEmail = uniqueEmail('admin');
  const adminId = await createConfirmedAccount(backend, { email: adminEmail, password: 'admin-pass-1', fullName: 'Ada Admin' });
  await servicePatch(backend, 'profiles', `id=eq.${adminId}`, { role: 'admin' });
  const artistId = randomUUID();
  const artistName = `Velvet Road ${artistId.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: artistId, name: artistName, owner_email: adminEmail });

  const page = await signedInPage(t, adminEmail, 'admin-pass-1');
  await moveWithinApp(page, '/user-management');
  await page.getByRole('heading', { name: 'User Management' }).waitFor();
  // The administrator's team is made on first visit, named after them, with them as its admin.
  const [team] = await eventually(backend, `teams?owner_user_id=eq.${adminId}`, (rows) => rows.length === 1);
  assert.equal(team.name, 'Ada Admin Team');
  const members = await eventually(backend, `team_members?team_id=eq.${team.id}`, (rows) => rows.length === 1);
  assert.equal(members[0].member_role, 'admin');

  const inviteeEmail = uniqueEmail('invitee');
  await page.getByRole('button', { name: 'Invite User' }).click();
  const dialog = page.getByRole('dialog', { name: 'Invite Team Member' });
  await dialog.getByLabel('Email').fill(inviteeEmail.toUpperCase());
  await dialog.getByLabel('Artist').selectOption({ label: artistName });
  await dialog.getByLabel('Merch').check();
  await dialog.getByLabel('On The Road').uncheck();
  await shootBoth(page, 'user-management-invite');
  await dialog.getByRole('button', { name: 'Send Invitation' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.getByText('Pending Invites (1)').waitFor();
  await page.getByText(`${inviteeEmail.toUpperCase()} • editor`).waitFor();
  await shootBoth(page, 'user-management');

  const [invitation] = await eventually(backend, `invitations?team_id=eq.${team.id}`, (rows) => rows.length === 1);
  assert.equal(invitation.status, 'pending');
  assert.match(invitation.token, /^[a-z0-9]{32,}$/);
  const mails = await eventually(backend, `mail_outbox?recipient=ilike.${encodeURIComponent(inviteeEmail)}`, (rows) => rows.length === 1);
  assert.equal(mails[0].subject, 'Join Ada Admin Team on Tourvane');
  const link = `/join-team?token=${invitation.token}`;
  assert.ok(mails[0].html_body.includes(link), 'the mail carries the join link');

  // The invitee signs up with the address in other case than it was typed, opens the link while signed out,
  // signs in from the landing page it leads to and comes back to the invitation.
  const inviteePassword = 'invitee-pass-1';
  const inviteeId = await createConfirmedAccount(backend, { email: inviteeEmail, password: inviteePassword, fullName: 'Ivo Invitee' });
  const joinPage = await ownBrowserPage(t, inviteeEmail);
  await joinPage.goto(shared.site.url + link);
  await joinPage.getByRole('heading', { name: 'Sign Up to Join Team' }).waitFor();
  await shootBoth(joinPage, 'join-team-signed-out');
  await joinPage.getByRole('button', { name: 'Sign Up / Log In' }).click();
  await joinPage.waitForURL((url) => url.pathname === '/landing' && url.searchParams.get('returnTo') === link);
  const landing = new LandingPage(joinPage, shared.site.url);
  await landing.fill({ email: inviteeEmail, password: inviteePassword });
  await landing.submitButton('Sign In').click();
  await joinPage.getByRole('heading', { name: 'Team Invitation' }).waitFor();
  const returned = new URL(joinPage.url());
  assert.equal(returned.pathname + returned.search, link, 'back on the invitation');
  await joinPage.getByText('Ada Admin Team').waitFor();
  await joinPage.getByText('Invited by: Ada Admin').waitFor();
  await shootBoth(joinPage, 'join-team');
  await joinPage.getByRole('button', { name: 'Accept & Join Team' }).click();
  await joinPage.waitForURL(shared.site.url + '/');
  await joinPage.getByText(artistName).waitFor();

  const grants = await serviceRows(backend, `artist_permissions?artist_id=eq.${artistId}`);
  assert.equal(grants.length, 1);
  assert.deepEqual(grants[0].allowed_modules, ['budgeting', 'tourvane', 'merch']);
  assert.equal(grants[0].permission_level, 'editor');
  const [accepted] = await serviceRows(backend, `invitations?id=eq.${invitation.id}`);
  assert.equal(accepted.status, 'accepted');
  assert.ok(accepted.accepted_date, 'accepted on the join page');
  const notices = await serviceRows(backend, `notifications?user_id=eq.${adminId}&title=eq.Invite%20Accepted`);
  assert.equal(notices.length, 1);
  assert.equal(notices[0].message, `${inviteeEmail} accepted your team invite`);
  const membership = await serviceRows(backend, `team_members?team_id=eq.${team.id}&user_id=eq.${inviteeId}`);
  assert.equal(membership.length, 1);

  // A second invitation, for a user who now has a profile: told in the app, answered on the invitations page.
  const secondArtist = randomUUID();
  const secondName = `Quiet Harbour ${secondArtist.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: secondArtist, name: secondName, owner_email: adminEmail });
  await reopenUserManagement(page);
  await page.getByRole('button', { name: 'Invite User' }).click();
  await dialog.getByLabel('Email').fill(inviteeEmail);
  await dialog.getByLabel('Artist').selectOption({ label: secondName });
  await dialog.getByLabel('Role').selectOption('viewer');
  for (const module of ['On The Road', 'Tourvane']) await dialog.getByLabel(module).uncheck();
  await dialog.getByRole('button', { name: 'Send Invitation' }).click();
  await dialog.waitFor({ state: 'detached' });
  const told = await eventually(backend, `notifications?user_id=eq.${inviteeId}&title=eq.Artist%20Access%20Invitation`, (rows) => rows.length === 1);
  assert.equal(told[0]?.message, `Ada Admin has invited you to access ${secondName} as viewer`);
  const notice = await eventually(backend, `messages?recipient_email=eq.${encodeURIComponent(inviteeEmail)}`, (rows) => rows.length === 1);
  assert.equal(notice[0]?.subject, `New artist access: ${secondName}`);
  assert.equal(notice[0]?.sender_email, adminEmail);
  assert.equal((await serviceRows(backend, `mail_outbox?recipient=ilike.${encodeURIComponent(inviteeEmail)}&subject=like.Join*`)).length, 1, 'no second invitation mail');
  await moveWithinApp(joinPage, '/invites');
  await joinPage.getByText(`Artist Access: ${secondName}`).waitFor();
  await joinPage.getByText('Modules: budgeting').waitFor();
  await shootBoth(joinPage, 'invites');
  await joinPage.getByRole('button', { name: 'Accept' }).click();
  await joinPage.getByText('No Pending Invites').waitFor();
  const secondGrant = await serviceRows(backend, `artist_permissions?artist_id=eq.${secondArtist}`);
  assert.equal(secondGrant[0]?.permission_level, 'viewer');
  assert.equal((await serviceRows(backend, `notifications?user_id=eq.${adminId}&title=eq.Invitation%20Accepted`)).length, 1);

  // The administrator sees the new user with both grants.
  await reopenUserManagement(page);
  const card = page.getByTestId('user-card').filter({ hasText: 'Ivo Invitee' });
  await card.getByText(`${artistName} · editor (B, TV, M)`).waitFor();
  await card.getByText(`${secondName} · viewer (B)`).waitFor();
  await shootBoth(page, 'user-management-members');
});

test('the profile splits the name, stores the home zone and deletes the account', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('profile');
  const password = 'profile-pass-1';
  const userId = await createConfirmedAccount(backend, { email, password, fullName: 'Mary Ann Smith' });
  const teammate = uniqueEmail('teammate');
  const teammateId = await createConfirmedAccount(backend, { email: teammate, password: 'teammate-pass-1' });
  const sharedArtist = randomUUID();
  await insertAsService(backend, 'artists', { id: sharedArtist, name: `Shared Lights ${sharedArtist.slice(0, 8)}`, owner_email: teammate });
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: sharedArtist, user_id: userId, role: 'editor' });
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: sharedArtist, user_id: teammateId, role: 'admin' });

  const page = await signedInPage(t, email, password);
  assert.deepEqual(await serviceRows(backend, `device_push_tokens?user_id=eq.${userId}`), [], 'signing in registers no push device');
  await moveWithinApp(page, '/profile');
  await page.getByRole('heading', { name: 'Profile Settings' }).waitFor();
  assert.equal(await page.getByLabel('First Name').inputValue(), 'Mary');
  assert.equal(await page.getByLabel('Last Name').inputValue(), 'Ann Smith');
  await page.getByLabel('Home Time Zone').selectOption('Europe/Berlin');
  await page.getByLabel('Last Name').fill('');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByText('Profile updated successfully').waitFor();
  let [profile] = await serviceRows(backend, `profiles?id=eq.${userId}`);
  assert.equal(profile.full_name, 'Mary');
  assert.equal(profile.home_timezone, 'Europe/Berlin');
  await page.getByLabel('Home Time Zone').selectOption('');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByText('Profile updated successfully').first().waitFor();
  [profile] = await eventually(backend, `profiles?id=eq.${userId}`, ([row]) => row.home_timezone === null);
  assert.equal(profile.home_timezone, null, "the computer's own zone is stored as none");
  await shootBoth(page, 'profile');

  // Cancelling either question deletes nothing.
  const deleteButton = page.getByRole('button', { name: 'Delete Account' });
  await deleteButton.click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Cancel' }).click();
  await deleteButton.click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('alertdialog').getByText('Final Confirmation').waitFor();
  if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/profile-delete-confirm-dark.png` });
  await page.getByRole('alertdialog').getByRole('button', { name: 'Cancel' }).click();
  assert.equal((await serviceRows(backend, `profiles?id=eq.${userId}`)).length, 1);

  await deleteButton.click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete My Account' }).click();
  await page.waitForURL(/\/landing/);
  // The landing page the sign-out loads still says what happened.
  await page.getByText('Account deleted successfully').waitFor();
  await shootBoth(page, 'landing-account-deleted', { fullPage: false });

  const signIn = await fetch(`${backend.BACKEND_URL}/auth/v1/token?grant_type=password`, {
    method: 'POST', headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' }, body: JSON.stringify({ email, password }),
  });
  assert.equal(signIn.status, 400, 'the password is refused afterwards');
  assert.equal((await serviceRows(backend, `artists?id=eq.${sharedArtist}`)).length, 1, 'the shared artist remains');
  assert.equal((await serviceRows(backend, `profiles?id=eq.${userId}`)).length, 0);
});

test('a support message reaches the administrators, whose answer is kept though its mail fails', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('writer');
  const password = 'writer-pass-1';
  await createConfirmedAccount(backend, { email, password, fullName: 'Wren Writer' });
  const subject = `Budget export ${randomUUID().slice(0, 8)}`;

  const page = await signedInPage(t, email, password);
  await moveWithinApp(page, '/contact-admin');
  await page.getByRole('heading', { name: 'Contact Admin' }).waitFor();
  assert.equal(await page.getByLabel('From').inputValue(), 'Wren Writer');
  await page.getByLabel('Subject *').fill(subject);
  await page.getByLabel('Message *').fill('The export stops at row 40.\nCan you look?');
  await shootBoth(page, 'contact-admin');
  await page.getByRole('button', { name: 'Send Message' }).click();
  await page.getByText('Message Sent!').waitFor();
  await shootBoth(page, 'contact-admin-sent');

  const [message] = await eventually(backend, `messages?subject=eq.${encodeURIComponent(subject)}`, (rows) => rows.length === 1);
  assert.equal(message.sender_email, email, 'the server names the sender');
  assert.equal(message.recipient_email, 'admin');
  assert.equal(message.status, 'unread');
  const mails = await eventually(backend, 'mail_outbox?recipient=eq.support@tourvane.test&order=created_at.desc&limit=5', (rows) => rows.some((m) => m.subject.endsWith(subject)));
  assert.ok(mails.some((m) => m.subject === `New Message from Wren Writer: ${subject}`), 'the support inbox is told by mail');

  // An administrator reads it; the answer's mail fails, the answer stays.
  const adminEmail = uniqueEmail('support');
  const adminId = await createConfirmedAccount(backend, { email: adminEmail, password: 'support-pass-1', fullName: 'Sol Support' });
  await servicePatch(backend, 'profiles', `id=eq.${adminId}`, { role: 'admin' });
  const unread = (await serviceRows(backend, 'messages?recipient_email=eq.admin&status=eq.unread&select=id')).length;
  const admin = await signedInPage(t, adminEmail, 'support-pass-1');
  await admin.route('**/functions/v1/send-email', (route) => route.abort());
  await moveWithinApp(admin, '/admin-messages');
  await admin.getByText(`${unread} unread message${unread > 1 ? 's' : ''}`).waitFor();
  await admin.getByText(subject).click();
  await admin.getByText(`From: Wren Writer (${email})`).waitFor();
  await admin.getByText(unread - 1 === 0 ? 'No unread messages' : `${unread - 1} unread message${unread - 1 > 1 ? 's' : ''}`).waitFor();
  await admin.getByPlaceholder('Type your reply...').fill('Fixed in the next update.');
  await shootBoth(admin, 'admin-messages');
  await admin.getByRole('button', { name: 'Send Reply' }).click();
  await admin.getByText('Your reply (', { exact: false }).waitFor();
  const [answered] = await eventually(backend, `messages?id=eq.${message.id}`, ([row]) => row.admin_reply !== null);
  assert.equal(answered.admin_reply, 'Fixed in the next update.');
  assert.equal(answered.status, 'read');
  assert.ok(answered.replied_at);

  // The writer sees the answer in their conversation.
  await moveWithinApp(page, '/messages');
  await page.getByText('Your Messages (1)').waitFor();
  await page.getByText(subject).click();
  await page.getByText('Support Reply').waitFor();
  await page.getByText('Fixed in the next update.').waitFor();
  await shootBoth(page, 'messages');

  // Someone who is no administrator is turned away from the inbox.
  await moveWithinApp(page, '/admin-messages');
  await page.getByText('Access Denied').waitFor();
});
