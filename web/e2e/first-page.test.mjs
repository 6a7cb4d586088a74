import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, serveDist } from './support/browser.mjs';

let site;
let browser;
before(async () => {
  site = await serveDist();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await site?.close();
});

test('the built front end loads in Chromium and shows the product name', async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(site.url);
  await page.getByRole('heading', { name: 'Tourvane' }).waitFor();
  assert.equal(await page.title(), 'Tourvane');
  assert.deepEqual(errors, []);
});
