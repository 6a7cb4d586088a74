// `make bench`: the export of a one-page day sheet (Polish, Greek and Japanese names) in Chromium, with its
// searchable text layer and fonts against the same export without them (target: at most 1.5x), the longest
// wait of the page's scripts during the export (target: at most 200 ms), and the file sizes for reference.
// The measuring page (daysheets/export/testing) is built here with the application's Vite set-up.
//
//   node scripts/bench-daysheet-export.mjs     TOURVANE_BENCH_EXPORTS sets the runs of each kind (default 5)
/* global document, window -- the evaluated callbacks run inside the page */
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { launchBrowser } from '../e2e/support/browser.mjs';
import { buildTestingPage } from '../e2e/support/testingPage.mjs';

const RUNS = Number(process.env.TOURVANE_BENCH_EXPORTS ?? 5);
const RATIO_TARGET = 1.5;
const WAIT_TARGET_MS = 200;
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

const outDir = await mkdtemp(join(tmpdir(), 'tourvane-export-bench-'));
let site;
let browser;
try {
  await buildTestingPage('daysheets/export/testing', outDir);
  site = await serve(outDir);
  browser = await launchBrowser();
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(site.url);
  await page.waitForFunction(() => document.title === 'ready');
  // One of each first: fonts fetched and code warmed, as in a session that has exported before.
  for (const textLayer of [true, false]) await page.evaluate((withText) => window.exportDaySheet(withText), textLayer);
  const runs = { true: [], false: [] };
  // Alternating, so both kinds see the same background work of the machine.
  for (let n = 0; n < RUNS; n++) {
    for (const textLayer of [true, false]) runs[textLayer].push(await page.evaluate((withText) => window.exportDaySheet(withText), textLayer));
  }
  const withText = median(runs.true.map((run) => run.ms));
  const without = median(runs.false.map((run) => run.ms));
  const ratio = withText / without;
  const longest = Math.max(...runs.true.map((run) => run.longestWaitMs));
  const pages = runs.true[0].pages;
  console.log(`[bench-daysheet-export] Chromium: a ${pages}-page day sheet exported in ${withText.toFixed(0)} ms with its text layer, ${without.toFixed(0)} ms without: ${ratio.toFixed(2)}x (target <= ${RATIO_TARGET}x) ${verdict(ratio <= RATIO_TARGET)}`);
  console.log(`[bench-daysheet-export] Chromium: the page's scripts waited at most ${longest.toFixed(0)} ms during the export (target <= ${WAIT_TARGET_MS} ms) ${verdict(longest <= WAIT_TARGET_MS)}`);
  const steps = Object.keys(runs.true[0].waits).map((step) => `${step} ${Math.max(...runs.true.map((run) => run.waits[step] ?? 0)).toFixed(0)} ms`);
  console.log(`[bench-daysheet-export] Chromium: the longest wait within each step: ${steps.join(', ')} (reference)`);
  console.log(`[bench-daysheet-export] Chromium: writing the file took ${median(runs.true.map((run) => run.outputMs)).toFixed(0)} ms of it (reference)`);
  console.log(`[bench-daysheet-export] Chromium: file ${(runs.true[0].bytes / 1024).toFixed(0)} KB with the text layer, ${(runs.false[0].bytes / 1024).toFixed(0)} KB without (reference)`);
} finally {
  await browser?.close();
  await site?.close();
  await rm(outDir, { recursive: true, force: true });
}
