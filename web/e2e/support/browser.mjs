// Shared set-up for end-to-end tests: Debian's Chromium driven by playwright-core, kept off the
// network, and a small static server for the built front end (web/dist) on a free loopback port.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { chromium } from 'playwright-core';

const DEFAULT_DIST = resolve(import.meta.dirname, '../../dist');
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
  '.wasm': 'application/wasm',
  '.ttf': 'font/ttf',
  '.mjs': 'text/javascript; charset=utf-8',
};

/** Serves web/dist (or another build folder); unknown paths answer index.html so browser routes load the app. */
export async function serveDist(dist = DEFAULT_DIST) {
  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://localhost');
    const relative = normalize(decodeURIComponent(url.pathname)).replace(/^([/\\])+/, '');
    let file = join(dist, relative);
    if (!file.startsWith(dist + sep) && file !== dist) {
      res.writeHead(400).end();
      return;
    }
    try {
      if (!(await stat(file)).isFile()) file = join(dist, 'index.html');
    } catch {
      file = join(dist, 'index.html');
    }
    const body = await readFile(file);
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((done) => server.close(done)) };
}

export const STEP_TIMEOUT_MS = 90_000;

// Debian's headless build of Chromium: the same engine without the windowed browser's display pipeline, which
// cost the walks about a fifth of Chromium's time. It has no PDF viewer (a PDF opened in a tab is downloaded), so a
// walk that reads a PDF in a tab asks for the windowed browser, run headless. CHROMIUM_PATH picks one for all.
const HEADLESS_BUILD = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium-headless-shell';
const WITH_PDF_VIEWER = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';

/**
 * Launches headless Chromium with the flags that keep it off this machine's closed network. `device` may give a
 * user agent, window size, touch and mobile emulation (a phone), as playwright's context options name them;
 * `pdfViewer` launches the browser that shows a PDF opened in a tab.
 */
export async function launchBrowser(device = {}, { pdfViewer = false } = {}) {
  const profile = await mkdtemp(join(tmpdir(), 'tourvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    ...device,
    executablePath: pdfViewer ? WITH_PDF_VIEWER : HEADLESS_BUILD,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  // One bound for every wait of a step (an element showing, a page moving, a download starting). A step waits
  // on its condition and goes on as soon as it holds, so the bound only decides how long a broken step takes to
  // fail; it is wide because two walks side by side on a small, busy machine make the page and the backend slow.
  context.setDefaultTimeout(STEP_TIMEOUT_MS);
  return {
    context,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Moves to `path` inside the running application, as its own links do. A browser without a credential
 * store keeps the session in memory only, so a new page load would sign the user out.
 */
export async function moveWithinApp(page, path) {
  await page.evaluate((address) => {
    const view = globalThis; // the page's window
    view.history.pushState({}, '', address);
    view.dispatchEvent(new view.PopStateEvent('popstate', { state: view.history.state }));
  }, path);
}
