// Picks from a failed suite's log the few lines that say why it failed, so that the end of a long run, which is
// often all that is kept, still tells: vitest's unhandled errors, failed files and cases, node's "not ok" lines,
// a runner that could not close. Without any of them, the log's last lines.
// Usage: node tools/failure-excerpt.mjs <suite name> <log file>
import { existsSync, readFileSync } from 'node:fs';

const MAX_LINES = 12;
const MAX_WIDTH = 220;

// eslint-disable-next-line no-control-regex
const stripColours = (line) => line.replace(/\u001b\[[0-9;]*[A-Za-z]/g, '');

const REASONS = [
  /Unhandled (Error|Rejection|Errors)/,
  /^\s*(FAIL|×|✗)\s/,
  /^\s*not ok\b/,
  /close timed out|something prevents .* from exiting/,
  /^\s*(\w*Error|AssertionError)\b[:\s]/,
  /Test Files .*failed|Tests .*failed|Errors\s+\d+ error/,
];

export function failureExcerpt(log) {
  const lines = log.split('\n').map(stripColours);
  const picked = [];
  lines.forEach((line, index) => {
    if (!REASONS.some((reason) => reason.test(line))) return;
    picked.push(index);
    // An unhandled error's message and first frame follow its banner.
    if (/Unhandled/.test(line)) for (let next = index + 1; next <= index + 3 && next < lines.length; next += 1) picked.push(next);
  });
  const chosen = picked.length > 0 ? [...new Set(picked)] : lines.map((_, index) => index).filter((index) => lines[index].trim() !== '').slice(-5);
  return chosen
    .filter((index) => lines[index].trim() !== '')
    .slice(0, MAX_LINES)
    .map((index) => lines[index].trimEnd().slice(0, MAX_WIDTH));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [name, file] = process.argv.slice(2);
  const lines = existsSync(file) ? failureExcerpt(readFileSync(file, 'utf8')) : ['(no log was written)'];
  console.log(`[tests] why "${name}" failed:`);
  for (const line of lines) console.log(`[tests]   ${line}`);
}
