import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';
import { SYSTEM_FONT_ALIAS } from './vite.config';

// Unit tests run alone; `TOURVANE_INTEGRATION=1` selects the tests that need the running local backend.
const integration = process.env.TOURVANE_INTEGRATION === '1';
const resultsDir = process.env.TOURVANE_RESULTS_DIR;
const resultsFile = integration ? 'web-integration.xml' : 'web-unit.xml';

export default defineConfig({
  resolve: { alias: SYSTEM_FONT_ALIAS },
  test: {
    // The page environment unless a file says otherwise. Setting up a page (jsdom) costs each file seconds of CPU, so
    // a file whose code never reads the page's globals starts with `// @vitest-environment node` and runs without one;
    // scripts/pageGlobals/vitest.config.ts finds such files. When in doubt a file keeps the page.
    environment: 'jsdom',
    include: integration ? ['**/*.integration.test.{ts,tsx}'] : ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**', ...(integration ? [] : ['**/*.integration.test.{ts,tsx}'])],
    setupFiles: ['./test-setup.ts'],
    // One worker a core. Vitest's own default leaves one core out for itself, which on a two-core machine is
    // one worker: the suite then ran on about one core while the main process used a few per cent of the other.
    maxWorkers: availableParallelism(),
    reporters: resultsDir ? ['default', ['junit', { outputFile: `${resultsDir}/${resultsFile}` }]] : ['default'],
    passWithNoTests: integration,
    // Console output goes straight to the terminal: work a test leaves running may still log after the
    // worker has closed, which must not fail the run.
    disableConsoleIntercept: true,
    // Generous limits: a test that waits only fails when it hangs, never because a loaded or two-core
    // machine ran it slowly.
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // Workers and the run itself get as long to close: a worker still tearing down its page environment on a
    // two-core machine must not be cut off.
    teardownTimeout: 60_000,
  },
});
