// `make bench`: the export of a one-page day sheet (Polish, Greek and Japanese names) in Chromium, with its
// searchable text layer and fonts against the same export without them (target: at most 1.5x), the longest
// wait of the page's scripts during the export (target: at most 200 ms), and the file sizes for reference.
// The measuring page (daysheets/export/testing) is built here with the application's Vite set-up.
// With --desktop the same page is measured in the desktop program's own window instead (WebKitGTK under a
// private X server, driven by tools/shell/daysheet-export-window.py; the program must be built).
//
//   node scripts/bench-daysheet-export.mjs [--desktop]     TOURVANE_BENCH_EXPORTS sets the runs of each kind (default 5)
/* global document, window -- the evaluated callbacks run inside the page */
import { execFile } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { launchBrowser } from '../e2e/support/browser.mjs';
import { buildTestingPage } from '../e2e/support/testingPage.mjs';

const RUNS = Number(process.env.TOURVANE_BENCH_EXPORTS ?? 5);
const RATIO_TARGET = 1.5;
const WAIT_TARGET_MS = 200;
const DESKTOP = process.argv.includes('--desktop');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.ttf': 'font/ttf' };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const verdict = (ok) => (ok ? 'ok' : 'MISSED');

async function serve(folder) {
  const server = createServer(async (request, response) => {
    const path = join(folder, new URL(request.url ?? '/', 'http://localhost').pathname.replace(/^\/+/, '') || 'index.html');
    if (!path.startsWith(folder) || !(await stat(path).catch(() => null))?.isFile()) return response.writeHead(404).end();
    response.writeHead(200, { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream' });
    response.end(await readFile(path));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((done) => server.close(done)) };
}

// Prints the figures of runs alternating with and without the text layer ({ true: [...], false: [...] }).
function report(where, runs) {
  const withText = median(runs.true.map((run) => run.ms));
  const without = median(runs.false.map((run) => run.ms));
  const ratio = withText / without;
  const longest = Math.max(...runs.true.map((run) => run.longestWaitMs));
  const pages = runs.true[0].pages;
  const say = (text) => console.log(`[bench-daysheet-export] ${where}: ${text}`);
  say(`a ${pages}-page day sheet exported in ${withText.toFixed(0)} ms with its text layer, ${without.toFixed(0)} ms without: ${ratio.toFixed(2)}x (target <= ${RATIO_TARGET}x) ${verdict(ratio <= RATIO_TARGET)}`);
  say(`the ${where === 'Chromium' ? "page's" : "window's"} scripts waited at most ${longest.toFixed(0)} ms during the export (target <= ${WAIT_TARGET_MS} ms) ${verdict(longest <= WAIT_TARGET_MS)}`);
  const steps = Object.keys(runs.true[0].waits).map((step) => `${step} ${Math.max(...runs.true.map((run) => run.waits[step] ?? 0)).toFixed(0)} ms`);
  say(`the longest wait within each step: ${steps.join(', ')} (reference)`);
  say(`writing the file took ${median(runs.true.map((run) => run.outputMs)).toFixed(0)} ms of it, ${median(runs.false.map((run) => run.outputMs)).toFixed(0)} ms without the text layer (reference)`);
  say(`file ${(runs.true[0].bytes / 1024).toFixed(0)} KB with the text layer, ${(runs.false[0].bytes / 1024).toFixed(0)} KB without (reference)`);
}

async function measureInChromium(address) {
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(address);
    await page.waitForFunction(() => document.title === 'ready');
    // One of each first: fonts fetched and code warmed, as in a session that has exported before.
    for (const textLayer of [true, false]) await page.evaluate((withText) => window.exportDaySheet(withText), textLayer);
    const runs = { true: [], false: [] };
    // Alternating, so both kinds see the same background work of the machine.
    for (let n = 0; n < RUNS; n++) {
      for (const textLayer of [true, false]) runs[textLayer].push(await page.evaluate((withText) => window.exportDaySheet(withText), textLayer));
    }
    return runs;
  } finally {
    await browser.close();
  }
}

async function measureInTheDesktopWindow(address) {
  const root = resolve(import.meta.dirname, '../..');
  const { stdout } = await promisify(execFile)(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1920x1200x24', 'python3', join(root, 'tools/shell/daysheet-export-window.py'), address, String(RUNS)],
    { cwd: root, maxBuffer: 16 * 1024 * 1024 },
  );
  return JSON.parse(stdout.trim().split('\n').pop());
}

const outDir = await mkdtemp(join(tmpdir(), 'tourvane-export-bench-'));
let site;
try {
  await buildTestingPage('daysheets/export/testing', outDir);
  site = await serve(outDir);
  if (DESKTOP) report('desktop window', await measureInTheDesktopWindow(site.url));
  else report('Chromium', await measureInChromium(site.url));
} finally {
  await site?.close();
  await rm(outDir, { recursive: true, force: true });
}
