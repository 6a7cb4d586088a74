import { defineConfig } from 'vitest/config';

// The chaos run needs the running local backend; it runs alone, one file, in the browser-like environment
// the store expects (fake IndexedDB comes from the shared test set-up).
const resultsDir = process.env.TOURVANE_RESULTS_DIR;

export default defineConfig({
  test: {
    root: new URL('../..', import.meta.url).pathname,
    environment: 'jsdom',
    include: ['store/chaos/*.chaos.ts'],
    setupFiles: ['./test-setup.ts'],
    reporters: resultsDir ? ['default', ['junit', { outputFile: `${resultsDir}/web-chaos.xml` }]] : ['default'],
    disableConsoleIntercept: true,
  },
});
