import { defineConfig } from 'vitest/config';

// The queue's bench (`make bench`): needs the running local backend; one file, in the browser-like environment
// the store expects (fake IndexedDB comes from the shared test set-up).
export default defineConfig({
  test: {
    root: new URL('../../..', import.meta.url).pathname,
    environment: 'jsdom',
    include: ['store/sync/bench/*.bench-run.ts'],
    setupFiles: ['./test-setup.ts'],
    testTimeout: 600000,
    hookTimeout: 120000,
    disableConsoleIntercept: true,
  },
});
