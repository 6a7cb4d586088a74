// The landing page in Chromium against the built front end: its three modes, the checks made before
// anything is sent, and how it looks in the dark and the light theme.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useSite, watchedPage } from './support/harness.mjs';
import { LandingPage } from './landing-page.mjs';

const shared = useSite();

async function landing(t) {
  return new LandingPage(await watchedPage(t, shared.browser.context), shared.site.url).open();
}

describe('landing page', () => {
  test('an address that matches no route and the home page without a session both end on the sign-in form', async (t) => {
    const view = await landing(t);
    await view.page.goto(shared.site.url + '/no/such/page');
    await view.submitButton('Sign In').waitFor();
    assert.equal(new URL(view.page.url()).pathname, '/landing');
  });

  test('the three modes switch with their links, each with its own button', async (t) => {
    const view = await landing(t);
    const { page } = view;
    await view.submitButton('Sign In').waitFor();
    await page.getByRole('button', { name: 'Sign up' }).click();
    await view.submitButton('Create Account').waitFor();
    assert.ok(await page.getByLabel('Full name').isVisible());
    assert.ok(await page.getByLabel('Confirm password').isVisible());
    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByRole('button', { name: 'Forgot password?' }).click();
    await view.submitButton('Send Reset Link').waitFor();
    assert.equal(await page.getByLabel('Password', { exact: true }).count(), 0);
    await page.getByRole('button', { name: '← Back to sign in' }).click();
    await view.submitButton('Sign In').waitFor();
  });

  test('sign-up checks the passwords before sending anything', async (t) => {
    const view = await landing(t);
    const sent = [];
    view.page.on('request', (request) => {
      if (request.url().includes('/auth/v1/signup')) sent.push(request.url());
    });
    await view.page.getByRole('button', { name: 'Sign up' }).click();
    for (const [password, confirmation, expected] of [
      ['secret12', 'secret13', 'Passwords do not match'],
      ['12345', '12345', 'Password must be at least 6 characters'],
    ]) {
      await view.fill({ email: 'crew@example.com', password, confirmation });
      await view.submitButton('Create Account').click();
      assert.equal(await view.message('error'), expected);
    }
    assert.deepEqual(sent, []);
  });

  test('offline, sign-up and password reset say that they need a connection', async (t) => {
    const view = await landing(t);
    await shared.browser.context.setOffline(true);
    t.after(() => shared.browser.context.setOffline(false));
    await view.page.getByRole('button', { name: 'Sign up' }).click();
    await view.fill({ email: 'crew@example.com', password: 'secret12', confirmation: 'secret12' });
    await view.submitButton('Create Account').click();
    assert.equal(await view.message('error'), 'You need an internet connection to create an account.');
    await view.page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await view.page.getByRole('button', { name: 'Forgot password?' }).click();
    await view.fill({ email: 'crew@example.com' });
    await view.submitButton('Send Reset Link').click();
    assert.equal(await view.message('error'), 'You need an internet connection to reset your password.');
  });

  test('screenshots in the dark and the light theme, wide and narrow', async (t) => {
    const view = await landing(t);
    const { page } = view;
    const shots = [];
    for (const [theme, stored] of [
      ['dark', null],
      ['light', 'true'],
    ]) {
      await page.evaluate((value) => {
        if (value === null) localStorage.removeItem('light_mode');
        else localStorage.setItem('light_mode', value);
      }, stored);
      for (const [width, height] of [
        [1280, 800],
        [420, 860],
      ]) {
        await page.setViewportSize({ width, height });
        await view.open();
        assert.equal(await page.evaluate(() => globalThis.document.documentElement.classList.contains('light-mode')), theme === 'light');
        const path = `/tmp/tourvane-landing-${theme}-${width}.png`;
        await page.screenshot({ path });
        shots.push(path);
      }
    }
    t.diagnostic('screenshots: ' + shots.join(' '));
  });
});
