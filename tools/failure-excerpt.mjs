// Picks from a failed suite's log the few lines that say why it failed, so that the end of a long run, which is
// often all that is kept, still tells: vitest's unhandled errors first (the error and the file it came from),
// then failed files and cases (vitest's FAIL, node's ✖ and "not ok"), then a runner that could not close and
// error lines. Without any of them, the log's last lines.
// Usage: node tools/failure-excerpt.mjs <suite name> <log file>
import { existsSync, readFileSync } from 'node:fs';

const MAX_LINES = 12;
const MAX_WIDTH = 220;

// eslint-disable-next-line no-control-regex
const stripColours = (line) => line.replace(/\u001b\[[0-9;]*[A-Za-z]/g, '');

/** What makes a line worth showing, most telling first. */
const TIERS = [
  [/Unhandled (Error|Rejection)\b/, /^\s*[A-Z]\w*(Error|Exception)\b/, /This error originated in/],
  [/^\s*(FAIL|×|✗|✖)\s/, /^\s*not ok\b/],
  // Node's reporter names an error's kind in brackets ("Error [TimeoutError]: …", "AssertionError [ERR_ASSERTION]: …");
  // a browser wait adds what it was waiting for.
  [/close timed out|something prevents .* from exiting/, /^\s*(?:[A-Z]\w*)?(Error|Exception)( \[\w+\])?(: |$)/, /^\s*- waiting for /, /^\s*\w+\.\w+: Timeout \d+ms exceeded/],
];

export function failureExcerpt(log) {
  const lines = log.split('\n').map(stripColours);
  const unhandledAt = lines.findIndex((line) => /Unhandled Errors?\b/.test(line));
  const picked = [];
  TIERS.forEach((patterns, tier) => {
    lines.forEach((line, index) => {
      // The first tier's error lines count only within the unhandled-errors section.
      if (tier === 0 && (unhandledAt === -1 || index < unhandledAt)) return;
      if (patterns.some((pattern) => pattern.test(line)) && !picked.includes(index)) picked.push(index);
    });
  });
  const chosen = picked.length > 0 ? picked : lines.map((_, index) => index).filter((index) => lines[index].trim() !== '').slice(-5);
  // The reporter repeats every failure at the end of its output: each text is shown once.
  const seen = new Set();
  return chosen
    .filter((index) => lines[index].trim() !== '')
    .filter((index) => !seen.has(lines[index].trim()) && seen.add(lines[index].trim()))
    .slice(0, MAX_LINES)
    .map((index) => lines[index].trim().slice(0, MAX_WIDTH));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [name, file] = process.argv.slice(2);
  const lines = existsSync(file) ? failureExcerpt(readFileSync(file, 'utf8')) : ['(no log was written)'];
  console.log(`[tests] why "${name}" failed:`);
  for (const line of lines) console.log(`[tests]   ${line}`);
}
