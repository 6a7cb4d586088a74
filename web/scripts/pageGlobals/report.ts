import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** Where the probe appends its findings (one JSON line per test file); `TOURVANE_PAGE_GLOBALS_REPORT` overrides it. */
export const PAGE_GLOBALS_REPORT = process.env.TOURVANE_PAGE_GLOBALS_REPORT ?? join(tmpdir(), 'tourvane-page-globals.jsonl');
