// Which unit test files reach code that reads the page's globals when they run without a page:
//
//   npx vitest run --config scripts/pageGlobals/vitest.config.ts FILE...
//
// Every file runs in Node, with each name jsdom's window has and Node lacks answering undefined and noting its
// reader (./environment.ts); one line per file goes to the report (./report.ts says where). A file that passes here
// and whose code reads no such name behaves in Node as under the page environment, so it may start with
// `// @vitest-environment node`. Reads by the test runner itself (its matchers look for DOM nodes, its fake timers
// for `requestAnimationFrame`) are expected and harmless; a read by the app's code or a package it uses means a
// branch taken for the page, and the file keeps the page environment. A file's own `@vitest-environment` line wins
// over this configuration: take it out while the file is checked.
import { defineConfig, mergeConfig } from 'vitest/config';
import base from '../../vitest.config';

export default mergeConfig(
  base,
  defineConfig({
    test: {
      environment: './scripts/pageGlobals/environment.ts',
      setupFiles: ['./scripts/pageGlobals/setup.ts'],
    },
  }),
);
