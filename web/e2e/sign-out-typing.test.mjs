// Signing out in Chromium against the built front end and the running local backend: sign-out ends by loading
// the landing page afresh, so no sign-in form may be offered before that load (what the next user typed into it
// would be wiped). The backend's answer to the sign-out is held back to keep the sign-out going while the page
// is looked at.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createConfirmedAccount, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';

const shared = useSite();

test('while signing out no sign-in form is offered; the one shown afterwards keeps what is typed', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('sign-out');
  await createConfirmedAccount(backend, { email, password: 'sign-out-pass-1', fullName: 'Sam Signout' });
  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, shared.site.url, email, 'sign-out-pass-1');
  await page.getByText(email + ' | ', { exact: false }).waitFor({ timeout: 20000 });

  let release;
  const held = new Promise((resolve) => (release = resolve));
  await page.route(/\/auth\/v1\/logout/, async (route) => {
    await held;
    await route.continue().catch(() => undefined);
  });
  // A mark in this document: a form shown while it is still there belongs to the page sign-out will replace.
  await page.evaluate(() => (window.beforeSignOut = true));
  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('menuitem', { name: 'Sign Out' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Sign Out' }).click();

  const emailField = page.getByLabel('Email');
  await page.getByText('Signing out...').or(emailField).first().waitFor({ timeout: 20000 });
  const formInOldPage = (await emailField.count()) > 0 && (await page.evaluate(() => window.beforeSignOut === true));
  release();
  assert.equal(formInOldPage, false, 'a sign-in form was offered before sign-out loaded the landing page');

  await emailField.waitFor({ timeout: 30000 });
  assert.equal(await page.evaluate(() => window.beforeSignOut), undefined, 'the form is on the page sign-out loaded');
  await emailField.fill('next.user@example.com');
  await page.getByLabel('Password', { exact: true }).fill('typed-before-anything-else');
  assert.equal(await emailField.inputValue(), 'next.user@example.com');
  assert.equal(page.url(), shared.site.url + '/landing');
});
