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
