// The PDF preview and the rich-text editor in real Chromium. They are mounted on a test page of their own
// (documents/pdf/testing), built here with the application's Vite set-up into a scratch folder.
/* global document -- the evaluated callbacks run inside the page */
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { launchBrowser } from './support/browser.mjs';
import { buildTestingPage } from './support/testingPage.mjs';
import { watchedPage } from './support/harness.mjs';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css' };

const shared = { url: undefined, browser: undefined, close: undefined };

async function serve(folder) {
  const server = createServer(async (req, res) => {
    const relative = normalize(decodeURIComponent(new URL(req.url ?? '/', 'http://localhost').pathname)).replace(/^[/\\]+/, '');
    let file = join(folder, relative || 'index.html');
    if (!file.startsWith(folder + sep)) return res.writeHead(400).end();
    if (!(await stat(file).catch(() => null))?.isFile()) file = join(folder, 'index.html');
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(await readFile(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((done) => server.close(done)) };
}

before(async () => {
  const outDir = await mkdtemp(join(tmpdir(), 'tourvane-viewers-'));
  await buildTestingPage('documents/pdf/testing', outDir);
  const site = await serve(outDir);
  shared.url = site.url;
  shared.browser = await launchBrowser();
  shared.close = async () => {
    await site.close();
    await rm(outDir, { recursive: true, force: true });
  };
});

after(async () => {
  await shared.browser?.close();
  await shared.close?.();
});

/** A watched page that also records which addresses it asked for and what it logged as an error. */
async function viewersPage(t) {
  const page = await watchedPage(t, shared.browser.context);
  const requests = [];
  const consoleErrors = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('console', (message) => message.type() === 'error' && consoleErrors.push(message.text()));
  await page.setViewportSize({ width: 1200, height: 900 });
  await page.goto(shared.url);
  return { page, requests, consoleErrors };
}

test('a three-page report previews as three canvases at the viewer’s width, with the worker from the app’s files', async (t) => {
  const { page, requests, consoleErrors } = await viewersPage(t);
  await page.getByRole('button', { name: 'Open preview' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('heading', { name: 'Preview & export' }).waitFor();
  await page.waitForFunction(() => document.querySelectorAll('canvas[data-pdf-page]').length === 3);
  await dialog.getByText('Rendering…').waitFor({ state: 'detached' });

  const sizes = await page.evaluate(() => {
    const pages = document.querySelector('canvas[data-pdf-page]').parentElement;
    return {
      containerWidth: pages.clientWidth,
      canvases: [...pages.querySelectorAll('canvas')].map((canvas) => ({
        shownWidth: canvas.getBoundingClientRect().width,
        pixelWidth: canvas.width,
        painted: canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data.some((v, i) => i % 4 !== 3 && v < 128),
      })),
    };
  });
  for (const canvas of sizes.canvases) {
    assert.ok(Math.abs(canvas.shownWidth - (sizes.containerWidth - 16)) < 1, JSON.stringify(sizes));
    assert.equal(canvas.pixelWidth, Math.floor(sizes.containerWidth - 16), 'drawn at the screen’s pixel ratio');
    assert.ok(canvas.painted, 'the page has dark text drawn on it');
  }

  const origin = new URL(shared.url).origin;
  assert.ok(requests.some((url) => url.startsWith(origin) && /\/assets\/pdf\.worker[^/]*\.mjs$/.test(url)), requests.join('\n'));
  assert.deepEqual(requests.filter((url) => !url.startsWith(origin) && !url.startsWith('blob:') && !url.startsWith('data:')), []);
  assert.deepEqual(consoleErrors, []);

  const download = page.waitForEvent('download');
  await dialog.getByRole('button', { name: 'Download' }).click();
  assert.equal((await download).suggestedFilename(), 'Day sheet London.pdf');
  await page.getByText('Downloaded').waitFor();
  await dialog.waitFor({ state: 'detached' });
});

test('closing the preview while it renders stops quietly', async (t) => {
  const { page, consoleErrors } = await viewersPage(t);
  await page.getByRole('button', { name: 'Open preview' }).click();
  await page.getByRole('button', { name: 'Cancel' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  // The viewer still works after an interrupted rendering.
  await page.getByRole('button', { name: 'Open preview' }).click();
  await page.waitForFunction(() => document.querySelectorAll('canvas[data-pdf-page]').length === 3);
  // Checked once the new rendering has drawn: an error of the interrupted one would have been logged by then.
  assert.deepEqual(consoleErrors, []);
});

test('the editor reports what is typed and the display links bare addresses', async (t) => {
  const { page } = await viewersPage(t);
  const link = page.locator('.note-display a');
  assert.equal(await link.getAttribute('href'), 'https://venue.com/parking');
  const editor = page.locator('.ql-editor');
  await editor.click();
  await page.keyboard.press('End');
  await page.keyboard.type(' and www.example.org');
  await page.getByTestId('note-value').getByText('www.example.org', { exact: false }).waitFor();
  assert.equal(await page.getByTestId('note-value').textContent(), '<p>Parking at venue.com/parking and www.example.org</p>');
  assert.equal(await page.locator('.note-display a').nth(1).getAttribute('href'), 'https://www.example.org');
});
