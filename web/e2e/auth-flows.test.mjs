// Sign-in, sign-up with the e-mail confirmation, and the password reset, in Chromium against the built
// front end and the running local backend. E-mail links are read from the backend's outbox table.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readBackendEnv } from './support/accounts.mjs';
import { launchBrowser } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { LandingPage } from './landing-page.mjs';
import { shootBoth } from './support/screens.mjs';

let backend;
// Each test starts a browser of its own, so that no session or stored data carries over.
const shared = useSite({ withBrowser: false });

// Asked by every test, so that a missing backend fails each of them (a failing hook would only cancel them).
async function needBackend() {
  backend ??= await readBackendEnv();
}

/** The newest outbox mail to `recipient` whose link is of `type`, waiting briefly for it to be written. */
async function mailLink(recipient, type) {
  for (let attempt = 0; attempt < 50; attempt++) {
    const url = `${backend.BACKEND_URL}/rest/v1/mail_outbox?recipient=eq.${encodeURIComponent(recipient)}&order=created_at.desc`;
    const response = await fetch(url, {
      headers: { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` },
    });
    assert.equal(response.status, 200, 'reading the outbox');
    for (const mail of await response.json()) {
      const link = (mail.text_body + ' ' + (mail.html_body ?? '')).match(/https?:\/\/[^\s"'<>]+\/auth\/v1\/verify\?[^\s"'<>]+/)?.[0];
      if (link && new URL(link.replaceAll('&amp;', '&')).searchParams.get('type') === type) return link.replaceAll('&amp;', '&');
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`no ${type} mail for ${recipient}`);
}

/** Follows an e-mail link as the mail client would; answers where the backend sends the browser next. */
async function followMailLink(link) {
  const response = await fetch(link, { redirect: 'manual' });
  assert.equal(response.status, 303, 'the verify link redirects');
  return response.headers.get('location');
}

async function freshLanding(t) {
  await needBackend();
  const browser = await launchBrowser();
  const page = await watchedPage(t, browser.context, { close: () => browser.close() });
  return new LandingPage(page, shared.site.url).open();
}

async function signInAndLandHome(view, email, password) {
  await view.fill({ email, password });
  await view.submitButton('Sign In').click();
  assert.equal(await view.message('success'), 'Signed in! Redirecting...');
  await view.page.getByText(email + ' | ', { exact: false }).waitFor();
}

async function signOut(view) {
  await view.page.getByRole('button', { name: 'Account menu' }).click();
  await view.page.getByRole('menuitem', { name: 'Sign Out' }).click();
  await view.page.getByRole('alertdialog').getByRole('button', { name: 'Sign Out' }).click();
  await view.page.waitForURL(shared.site.url + '/landing');
}

const uniqueEmail = (what) => `e2e-${what}-${Date.now()}-${Math.floor(Math.random() * 1e6)}@example.com`;

describe('sign-in against the local backend', () => {
  test('a wrong password shows the backend refusal, not an offline message', async (t) => {
    const view = await freshLanding(t);
    await view.fill({ email: uniqueEmail('nobody'), password: 'wrong-password' });
    await view.submitButton('Sign In').click();
    assert.equal(await view.message('error'), 'Invalid login credentials');
  });

  test('sign up, confirm through the e-mail link, sign in, reload, sign out, then sign in offline', async (t) => {
    const email = uniqueEmail('signup');
    const view = await freshLanding(t);
    await view.page.getByRole('button', { name: 'Sign up' }).click();
    await view.fill({ fullName: 'Alex Morgan', email, password: 'first-pass-1', confirmation: 'first-pass-1' });
    await view.submitButton('Create Account').click();
    assert.equal(await view.message('success'), 'Account created! Check your email to verify.');
    // The form stays in its mode, every field emptied, under the message.
    await view.submitButton('Create Account').waitFor();
    for (const label of ['Full name', 'Email', 'Confirm password']) assert.equal(await view.page.getByLabel(label).inputValue(), '', label);
    assert.equal(await view.page.getByLabel('Password', { exact: true }).inputValue(), '');
    await shootBoth(view.page, 'landing-signed-up', { fullPage: false });

    // The mailed link, opened in the browser, ends on the confirmation page the local backend serves.
    const confirmLink = await mailLink(email, 'signup');
    assert.ok(confirmLink.startsWith(backend.BACKEND_URL + '/auth/v1/verify?'), confirmLink);
    await view.page.goto(confirmLink);
    await view.page.getByRole('heading', { name: 'E-mail confirmed' }).waitFor();
    assert.equal(new URL(view.page.url()).origin + new URL(view.page.url()).pathname, backend.BACKEND_URL + '/confirm');
    await shootBoth(view.page, 'confirm-email');
    // A link used once confirms nothing more.
    await view.page.goto(confirmLink);
    await view.page.getByRole('heading', { name: "Couldn't confirm your e-mail" }).waitFor();
    await view.open();
    await signInAndLandHome(view, email, 'first-pass-1');

    // Signed in, the landing address forwards to the home page without showing the form.
    await view.page.goto(shared.site.url + '/landing');
    await view.page.getByText(email + ' | ', { exact: false }).waitFor();
    assert.equal(new URL(view.page.url()).pathname, '/');
    await view.page.reload();
    await view.page.getByText(email + ' | ', { exact: false }).waitFor();

    await signOut(view);
    // The backend stops answering: every request to it fails as a refused connection would.
    await view.page.context().route(`${backend.BACKEND_URL}/**`, (route) => route.abort('connectionrefused'));
    await view.page.reload();
    await signInAndLandHome(view, email, 'first-pass-1');
  });

  test('reset the password through the e-mail link, then sign in with the new one', async (t) => {
    const email = uniqueEmail('reset');
    await needBackend();
    const signup = await fetch(`${backend.BACKEND_URL}/auth/v1/signup`, {
      method: 'POST',
      headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' },
      body: JSON.stringify({ email, password: 'old-pass-1' }),
    });
    assert.equal(signup.status, 200, 'creating the account');
    await followMailLink(await mailLink(email, 'signup'));

    const view = await freshLanding(t);
    await view.page.getByRole('button', { name: 'Forgot password?' }).click();
    await view.fill({ email });
    await view.submitButton('Send Reset Link').click();
    assert.equal(await view.message('success'), 'Password reset email sent!');
    await view.submitButton('Sign In').waitFor();

    // The link returns to the product site's reset page; here the site is the built front end.
    const target = new URL(await followMailLink(await mailLink(email, 'recovery')));
    assert.equal(target.pathname, '/reset-password');
    assert.match(target.hash, /access_token=/);
    assert.match(target.search, /^\?flow=[0-9a-f]{48}$/, 'the link carries the state this browser kept');
    await view.page.goto(shared.site.url + target.pathname + target.search + target.hash);
    await view.page.getByLabel('New password', { exact: true }).fill('new-pass-2');
    await view.page.getByLabel('Confirm new password', { exact: true }).fill('new-pass-3');
    await view.page.getByRole('button', { name: 'Update Password' }).click();
    assert.equal(await view.message('error'), 'Passwords do not match');
    await view.page.getByLabel('Confirm new password', { exact: true }).fill('new-pass-2');
    await view.page.getByRole('button', { name: 'Update Password' }).click();
    assert.equal(await view.message('success'), 'Password updated successfully! Redirecting to sign in...');
    // The reset link signed this window in, so the sign-in page forwards it to the home page.
    await view.page.getByText(email + ' | ', { exact: false }).waitFor();

    await signOut(view);
    await view.fill({ email, password: 'old-pass-1' });
    await view.submitButton('Sign In').click();
    assert.equal(await view.message('error'), 'Invalid login credentials');
    await signInAndLandHome(view, email, 'new-pass-2');
  });

  test('a reset link opened in another browser names its account, sets the password and signs that browser in to nothing', async (t) => {
    const email = uniqueEmail('elsewhere');
    await needBackend();
    const signup = await fetch(`${backend.BACKEND_URL}/auth/v1/signup`, {
      method: 'POST',
      headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' },
      body: JSON.stringify({ email, password: 'old-pass-1' }),
    });
    assert.equal(signup.status, 200, 'creating the account');
    await followMailLink(await mailLink(email, 'signup'));

    // The desktop program asks for the mail; its link opens in the system's browser, which kept no state.
    const asking = await freshLanding(t);
    await asking.page.getByRole('button', { name: 'Forgot password?' }).click();
    await asking.fill({ email });
    await asking.submitButton('Send Reset Link').click();
    assert.equal(await asking.message('success'), 'Password reset email sent!');
    const target = new URL(await followMailLink(await mailLink(email, 'recovery')));

    const elsewhere = await freshLanding(t);
    await elsewhere.page.goto(shared.site.url + target.pathname + target.search + target.hash);
    assert.equal(
      (await elsewhere.page.getByTestId('reset-account').innerText()).replace(/\s+/g, ' ').trim(),
      `This link resets the password of ${email}. You will sign in with the new password afterwards.`,
    );
    assert.equal(new URL(elsewhere.page.url()).hash, '', 'the link\'s tokens leave the address');
    await shootBoth(elsewhere.page, 'reset-password-other-browser');
    await elsewhere.page.getByLabel('New password', { exact: true }).fill('new-pass-2');
    await elsewhere.page.getByLabel('Confirm new password', { exact: true }).fill('new-pass-2');
    await elsewhere.page.getByRole('button', { name: 'Update Password' }).click();
    assert.equal(await elsewhere.message('success'), 'Password updated successfully! Redirecting to sign in...');
    // Nobody was signed in here: the sign-in page shows its form, and the new password opens the account.
    await elsewhere.page.waitForURL(shared.site.url + '/landing');
    await elsewhere.submitButton('Sign In').waitFor();
    assert.equal(await elsewhere.page.getByText(email + ' | ', { exact: false }).count(), 0);
    await signInAndLandHome(elsewhere, email, 'new-pass-2');
  });

  test("a link carrying someone else's session signs nobody in", async (t) => {
    await needBackend();
    const email = uniqueEmail('forger');
    const post = (path, body) => fetch(`${backend.BACKEND_URL}/auth/v1/${path}`, {
      method: 'POST',
      headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' },
      body: JSON.stringify(body),
    });
    assert.equal((await post('signup', { email, password: 'forger-pass-1' })).status, 200, 'creating the account');
    await followMailLink(await mailLink(email, 'signup'));
    const session = await (await post('token?grant_type=password', { email, password: 'forger-pass-1' })).json();
    assert.ok(session.refresh_token, 'the forger has a session');
    const fragment = new URLSearchParams({ access_token: session.access_token, refresh_token: session.refresh_token, expires_in: '3600', token_type: 'bearer', type: 'magiclink' });

    const view = await freshLanding(t);
    for (const [what, address] of [
      ['the landing page', `/landing#${fragment}`],
      ['a made-up state', `/landing?flow=${'ab'.repeat(24)}#${fragment}`],
    ]) {
      await view.page.goto(shared.site.url + address);
      await view.submitButton('Sign In').waitFor();
      await view.page.waitForTimeout(1500);
      assert.equal(await view.page.getByText(email + ' | ', { exact: false }).count(), 0, `${what}: nobody is signed in`);
      assert.equal(new URL(view.page.url()).pathname, '/landing', what);
    }
    await view.page.goto(shared.site.url + `/reset-password#${fragment}`);
    assert.equal(await view.message('error'), 'Invalid or expired reset link. Please request a new password reset.');
  });

  test('the reset page opened without a session says the link is invalid and offers the way back', async (t) => {
    const view = await freshLanding(t);
    await view.page.goto(shared.site.url + '/reset-password');
    assert.equal(await view.message('error'), 'Invalid or expired reset link. Please request a new password reset.');
    assert.ok(await view.page.getByRole('button', { name: 'Update Password' }).isDisabled());
    await view.page.getByRole('button', { name: 'Back to Sign In' }).click();
    await view.page.waitForURL(shared.site.url + '/landing');
  });
});
