// The set-up every end-to-end file shares: one static server of the built front end (and, unless a
// file starts its own browsers, one Chromium) per file, and pages that fail their test when they throw.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, serveDist } from './browser.mjs';

/**
 * Serves web/dist (and launches Chromium) before the file's first test and stops both after its last.
 * The answer's `site` and `browser` are filled in by then: read them inside tests, not at import.
 */
export function useSite({ withBrowser = true } = {}) {
  const shared = { site: undefined, browser: undefined };
  before(async () => {
    shared.site = await serveDist();
    if (withBrowser) shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.site?.close();
  });
  return shared;
}

/**
 * A new page of `context` that fails test `t` if a script error escapes in it. The page is closed
 * after the test, and then `close` (for example a browser of the test's own) is called.
 */
export async function watchedPage(t, context, { close } = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  t.after(async () => {
    try {
      assert.deepEqual(errors, [], 'the page threw');
    } finally {
      await page.close();
      await close?.();
    }
  });
  return page;
}
