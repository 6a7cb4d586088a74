import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join, relative } from 'node:path';
import { defineConfig } from 'vitest/config';
import { SYSTEM_FONT_ALIAS } from './vite.config';

// Unit tests run alone; `TOURVANE_INTEGRATION=1` selects the tests that need the running local backend, side by side,
// and `TOURVANE_INTEGRATION=alone` those of them that change the backend for every account (they run after the others,
// by themselves).
const integrationMode = process.env.TOURVANE_INTEGRATION;
const integration = integrationMode === '1' || integrationMode === 'alone';
const resultsDir = process.env.TOURVANE_RESULTS_DIR;
const resultsFile = integrationMode === 'alone' ? 'web-integration-alone.xml' : integration ? 'web-integration.xml' : 'web-unit.xml';
const INTEGRATION_FILES = '**/*.integration.test.{ts,tsx}';
// Pruning the deletion log refuses every device cursor older than what it pruned, whichever account it belongs to.
const INTEGRATION_ALONE = ['store/sync/pastDeletionLog.integration.test.ts'];
for (const file of INTEGRATION_ALONE) {
  if (!existsSync(join(import.meta.dirname, file))) throw new Error(`${file} is listed to run alone but does not exist`);
}

// What every file shares, whichever group it runs in.
const common = {
  // The page environment unless a file says otherwise. Setting up a page (jsdom) costs each file seconds of CPU, so
  // a file whose code never reads the page's globals starts with `// @vitest-environment node` and runs without one;
  // scripts/pageGlobals/vitest.config.ts finds such files. When in doubt a file keeps the page.
  environment: 'jsdom',
  setupFiles: ['./test-setup.ts'],
  // Generous limits: a test that waits only fails when it hangs, never because a loaded or two-core
  // machine ran it slowly.
  testTimeout: 60_000,
  hookTimeout: 60_000,
  // Workers and the run itself get as long to close: a worker still tearing down its page environment on a
  // two-core machine must not be cut off.
  teardownTimeout: 60_000,
};

const OUTSIDE = ['node_modules/**', 'dist/**', 'e2e/**'];

/** The unit test files under `folder` (relative to this one) whose text matches `pattern`. */
function testFilesMatching(folder: string, pattern: RegExp): string[] {
  const here = import.meta.dirname;
  const found: string[] = [];
  const visit = (dir: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) {
        if (!['node_modules', 'dist', 'e2e'].includes(entry.name)) visit(path);
      } else if (/\.test\.tsx?$/.test(entry.name) && pattern.test(readFileSync(path, 'utf8'))) {
        found.push(relative(here, path));
      }
    }
  };
  visit(join(here, folder));
  return found;
}

// Files that must not inherit modules from a file before them, nor leave theirs to the next: the offline store's,
// its screens' and its start-up wiring's (their modules hold the device's database and queue) and every file that replaces modules
// (vi.mock, vi.doMock), which takes effect only where the module is loaded afresh. Each of them runs with modules
// of its own.
// The world cities' file checks the data set's first load, which a file before it in a shared worker may have made.
const OWN_MODULES = integration
  ? []
  : [
      'store/**/*.test.{ts,tsx}',
      'app/sync/**/*.test.{ts,tsx}',
      'app/wiring/syncWiring.test.ts',
      'app/wiring/uploadWiring.test.ts',
      'logistics/timezones/worldCities.test.ts',
      ...testFilesMatching('.', /\bvi\.(do)?[mM]ock\(/),
    ];

export default defineConfig({
  resolve: { alias: SYSTEM_FONT_ALIAS },
  test: {
    ...common,
    include: integrationMode === 'alone' ? INTEGRATION_ALONE : integration ? [INTEGRATION_FILES] : ['**/*.test.{ts,tsx}'],
    exclude: integrationMode === 'alone' ? OUTSIDE : integration ? [...OUTSIDE, ...INTEGRATION_ALONE] : [...OUTSIDE, INTEGRATION_FILES],
    // The other unit test files share their worker's modules: no fresh module graph per file (importing React,
    // the libraries and the page's code again for each file was about half the suite's time). Each file still
    // gets a page of its own.
    ...(integration ? {} : {
      projects: [
        // A project's exclude replaces the root's: each leaves out the files that need the backend.
        { resolve: { alias: SYSTEM_FONT_ALIAS }, test: { ...common, name: 'own modules', include: OWN_MODULES, exclude: [...OUTSIDE, INTEGRATION_FILES], isolate: true } },
        { resolve: { alias: SYSTEM_FONT_ALIAS }, test: { ...common, name: 'shared modules', include: ['**/*.test.{ts,tsx}'],
          exclude: [...OUTSIDE, INTEGRATION_FILES, ...OWN_MODULES], isolate: false } },
      ],
    }),
    // One worker a core. Vitest's own default leaves one core out for itself, which on a two-core machine is
    // one worker: the suite then ran on about one core while the main process used a few per cent of the other.
    maxWorkers: availableParallelism(),
    reporters: resultsDir ? ['default', ['junit', { outputFile: `${resultsDir}/${resultsFile}` }]] : ['default'],
    passWithNoTests: integration,
    // Console output goes straight to the terminal: work a test leaves running may still log after the
    // worker has closed, which must not fail the run.
    disableConsoleIntercept: true,
  },
});
