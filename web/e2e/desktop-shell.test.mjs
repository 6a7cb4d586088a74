// The built front end as the desktop shell runs it, with a stand-in bridge object on the window:
// hash routes, the start-up spinner bounded by the store's safety limit, and no browser context menu.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
/* global window, MouseEvent -- these callbacks run inside the page */
import ipcNames from '../../context/ipc-names.json' with { type: 'json' };
import { useSite, watchedPage } from './support/harness.mjs';

const shared = useSite();

/** A page whose window carries a bridge that records calls; the SQL service never answers. */
async function desktopPage(t) {
  const page = await watchedPage(t, shared.browser.context);
  await page.addInitScript((name) => {
    window.__bridgeCalls = [];
    window[name] = {
      invoke(cmd) {
        window.__bridgeCalls.push(cmd);
        if (cmd.startsWith('plugin:sql|')) return new Promise(() => {});
        if (cmd === 'plugin:credentials|get') return Promise.resolve(null);
        return Promise.reject(`Command ${cmd} not allowed by ACL`);
      },
      transformCallback: () => 0,
      convertFileSrc: (path) => path,
    };
  }, ipcNames.internalsObject);
  return page;
}

const contextMenuPrevented = (page) =>
  page.evaluate(() => {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    globalThis.document.body.dispatchEvent(event);
    return event.defaultPrevented;
  });

describe('inside the desktop shell', () => {
  test('a store that never answers holds the spinner for the safety limit, then the hash routes take over', async (t) => {
    const page = await desktopPage(t);
    const started = Date.now();
    await page.goto(shared.site.url + '/');
    await page.getByText('Initializing database...').waitFor();
    await page.getByRole('button', { name: 'Sign In', exact: true }).waitFor({ timeout: 10000 });
    const waited = Date.now() - started;
    assert.ok(waited >= 2900, `the spinner stayed ${waited} ms`);
    assert.equal(new URL(page.url()).hash, '#/landing');
    assert.ok((await page.evaluate(() => window.__bridgeCalls)).includes('plugin:sql|load'));
  });

  test('a cold start without a session loads the application once and moves to the landing page inside the router', async (t) => {
    const page = await desktopPage(t);
    const documents = [];
    page.on('request', (request) => {
      if (request.resourceType() === 'document' && request.frame() === page.mainFrame()) documents.push(request.url());
    });
    // The shell opens its own page by name, as here.
    await page.goto(shared.site.url + '/index.html');
    await page.getByRole('button', { name: 'Sign In', exact: true }).waitFor();
    assert.equal(new URL(page.url()).hash, '#/landing');
    assert.deepEqual(documents, [shared.site.url + '/index.html']);
  });

  test('no browser context menu opens in the desktop window, while a plain browser keeps it', async (t) => {
    const page = await desktopPage(t);
    await page.goto(shared.site.url + '/#/landing');
    await page.getByRole('button', { name: 'Sign In', exact: true }).waitFor();
    assert.equal(await contextMenuPrevented(page), true);

    const plain = await shared.browser.context.newPage();
    t.after(() => plain.close());
    await plain.goto(shared.site.url + '/landing');
    await plain.getByRole('button', { name: 'Sign In', exact: true }).waitFor();
    assert.equal(await contextMenuPrevented(plain), false);
  });

  test('the legal pages load as hash routes with their own script, fetched only on the first visit', async (t) => {
    const page = await desktopPage(t);
    const scripts = [];
    page.on('request', (request) => {
      if (request.resourceType() === 'script') scripts.push(new URL(request.url()).pathname);
    });
    await page.goto(shared.site.url + '/#/landing');
    await page.getByRole('button', { name: 'Sign In', exact: true }).waitFor();
    const pageScript = /\/assets\/Terms-[\w-]+\.js$/;
    assert.deepEqual(scripts.filter((path) => pageScript.test(path)), [], 'the terms page is not in the main script');
    await page.evaluate(() => {
      window.location.hash = '#/terms';
    });
    await page.getByRole('heading', { name: 'Terms of Service' }).waitFor();
    assert.equal(scripts.filter((path) => pageScript.test(path)).length, 1, 'the terms page loads its own script');
    await page.getByRole('link', { name: 'Back to Home' }).click();
    await page.getByRole('button', { name: 'Sign In', exact: true }).waitFor();
    assert.equal(new URL(page.url()).hash, '#/landing');
  });
});
