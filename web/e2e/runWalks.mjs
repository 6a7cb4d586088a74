// Runs the end-to-end walks: the files that share nothing, TOURVANE_E2E_CONCURRENCY at a time (two unless told),
// then the files that must have the backend and the machine to themselves, one at a time. A walk spends much of
// its time waiting on the page, the backend and the store's sync, so two files side by side keep two cores busy
// where one file alone leaves them idle about half the time.
//
//   node e2e/runWalks.mjs RESULTS_DIR   writes web-e2e.xml and web-e2e-alone.xml there; exits 1 when a walk failed.
import { run } from 'node:test';
import { junit, spec } from 'node:test/reporters';
import { PassThrough } from 'node:stream';
import { createWriteStream } from 'node:fs';
import { readdir } from 'node:fs/promises';
import { finished } from 'node:stream/promises';
import { join, relative, resolve } from 'node:path';

/** Files run alone, and why. */
export const ALONE = new Map([
  // Its walks time the start-up spinner: held for the store's safety limit, and gone within 10 s.
  ['desktop-shell.test.mjs', 'times the start-up spinner'],
  // Cancel, Escape and the close button must each close a running export's dialog within 5 s.
  ['day-sheet-export-cancel.test.mjs', 'times how soon a running export is abandoned'],
]);

const HERE = import.meta.dirname;
// When each file started and how long it took, printed at the end: where the suite's time goes.
const started = new Map();
const took = new Map();

async function runFiles(files, concurrency, junitFile) {
  const events = run({ files: files.map((file) => join(HERE, file)), concurrency });
  const toScreen = new PassThrough({ objectMode: true });
  const toFile = new PassThrough({ objectMode: true });
  let failed = false;
  events.on('data', (event) => {
    if (event.type === 'test:fail' && !event.data.todo && !event.data.skip) failed = true;
    if (event.data?.name === event.data?.file && event.type === 'test:dequeue') started.set(event.data.file, Date.now());
    if (event.data?.name === event.data?.file && event.type === 'test:complete') took.set(event.data.file, Date.now() - started.get(event.data.file));
    toScreen.write(event);
    toFile.write(event);
  });
  events.on('end', () => {
    toScreen.end();
    toFile.end();
  });
  const screen = toScreen.compose(new spec());
  screen.pipe(process.stdout, { end: false });
  const file = createWriteStream(junitFile);
  toFile.compose(junit).pipe(file);
  await Promise.all([finished(file), finished(screen)]);
  return failed;
}

const results = resolve(process.argv[2] ?? '.');
const files = (await readdir(HERE)).filter((name) => name.endsWith('.test.mjs')).sort();
for (const name of ALONE.keys()) if (!files.includes(name)) throw new Error(`${name} is listed to run alone but does not exist`);
const concurrency = Number(process.env.TOURVANE_E2E_CONCURRENCY ?? 2);
const sideBySide = files.filter((name) => !ALONE.has(name));
const alone = files.filter((name) => ALONE.has(name));
console.log(`[e2e] ${sideBySide.length} files ${concurrency} at a time, then ${alone.length} alone`);
const failedTogether = await runFiles(sideBySide, concurrency, join(results, 'web-e2e.xml'));
const failedAlone = alone.length ? await runFiles(alone, 1, join(results, 'web-e2e-alone.xml')) : false;
const seconds = [...took].sort((a, b) => b[1] - a[1]).map(([file, ms]) => `${relative(HERE, file)} ${Math.round(ms / 1000)} s`);
console.log(`[e2e] time per file: ${seconds.join(', ')}`);
process.exitCode = failedTogether || failedAlone ? 1 : 0;
