// Writes one line per test file to the report: the file, and each page-only name it read with its first reader.
import { appendFileSync } from 'node:fs';
import { afterAll, expect } from 'vitest';
import { PAGE_GLOBALS_REPORT } from './report';

const reads = (globalThis as { __pageGlobalReads?: Map<string, string> }).__pageGlobalReads ?? new Map<string, string>();
// Reads made by the shared set-up before this file are not the file's own.
reads.clear();
const file = expect.getState().testPath;

afterAll(() => {
  appendFileSync(PAGE_GLOBALS_REPORT, `${JSON.stringify({ file, reads: [...reads.keys()] })}\n`);
});
