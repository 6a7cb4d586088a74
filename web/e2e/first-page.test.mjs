import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useSite, watchedPage } from './support/harness.mjs';

const shared = useSite();

test('the built front end loads in Chromium and shows the product name', async (t) => {
  const page = await watchedPage(t, shared.browser.context);
  await page.goto(shared.site.url);
  await page.getByRole('heading', { name: 'Tourvane' }).waitFor();
  assert.equal(await page.title(), 'Tourvane');
});

test('the icon files are served from the front end\'s root, and the page names its touch icon there', async (t) => {
  const page = await watchedPage(t, shared.browser.context);
  await page.goto(shared.site.url);
  for (const name of ['apple-touch-icon.png', 'logo.png', 'pwa-192x192.png', 'pwa-512x512.png']) {
    const answer = await fetch(new URL(name, shared.site.url));
    assert.equal(answer.status, 200, name);
    const bytes = new Uint8Array(await answer.arrayBuffer());
    assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47], `${name} is a PNG`);
  }
  const touchIcon = await page.locator('link[rel="apple-touch-icon"]').getAttribute('href');
  assert.doesNotMatch(touchIcon, /brand\//);
});
