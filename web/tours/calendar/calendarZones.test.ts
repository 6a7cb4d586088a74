// @vitest-environment node
// The calendar's day logic under two fixed zones, in child processes (a process's zone is fixed at start).
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const web = path.resolve(__dirname, '../..');

describe.each(['America/Los_Angeles', 'Europe/Berlin'])('under %s', (zone) => {
  it('all-day events and day keys hold across the summer-time change', () => {
    const output = execFileSync(process.execPath, [path.join(web, 'node_modules/vitest/vitest.mjs'), 'run', 'tours/calendar/calendarRules.test.ts', '--reporter=dot'], {
      cwd: web,
      env: { ...process.env, TZ: zone, TOURVANE_RESULTS_DIR: '' },
      encoding: 'utf8',
    });
    expect(output).toMatch(/passed/);
  });
});
