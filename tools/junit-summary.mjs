// Sums the JUnit XML files that the test suites wrote into one "N passed, N failed" line.
// Usage: node tools/junit-summary.mjs <results-dir>
// A suite that failed without writing a result file is counted by tools/run-tests.sh itself.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

export function countCases(xml) {
  let passed = 0;
  let failed = 0;
  let skipped = 0;
  const opening = /<testcase\b[^>]*?(\/?)>/g;
  let match;
  while ((match = opening.exec(xml)) !== null) {
    if (match[1] === '/') {
      passed += 1;
      continue;
    }
    const end = xml.indexOf('</testcase>', opening.lastIndex);
    const body = xml.slice(opening.lastIndex, end === -1 ? xml.length : end);
    if (/<(failure|error)\b/.test(body)) failed += 1;
    else if (/<skipped\b/.test(body)) skipped += 1;
    else passed += 1;
    if (end !== -1) opening.lastIndex = end;
  }
  return { passed, failed, skipped };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const dir = process.argv[2];
  const total = { passed: 0, failed: 0, skipped: 0 };
  for (const name of readdirSync(dir).filter((file) => file.endsWith('.xml')).sort()) {
    const counts = countCases(readFileSync(join(dir, name), 'utf8'));
    console.log(`[tests] ${name}: ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped`);
    for (const key of Object.keys(total)) total[key] += counts[key];
  }
  console.log(JSON.stringify(total));
}
