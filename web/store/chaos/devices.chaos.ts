// The chaos run as a test: a short run with a fixed seed in every full test run, a longer one from
// `make soak SEED=... MINUTES=...`. One line tells the figures and the seed to replay a failure with.
import path from 'node:path';
import { expect, it, vi } from 'vitest';
import { reportLine, restartLocalBackendServer, runChaos } from './chaosRun';

const seed = Number(process.env.TOURVANE_CHAOS_SEED ?? 20261214);
const minutes = process.env.TOURVANE_CHAOS_MINUTES ? Number(process.env.TOURVANE_CHAOS_MINUTES) : undefined;
const operations = minutes === undefined ? Number(process.env.TOURVANE_CHAOS_OPERATIONS ?? 200) : undefined;

it(`syncs every device without losing a saved write (seed ${seed})`, async () => {
  // The store logs one line per event; the run prints its own summary.
  for (const method of ['log', 'info', 'warn', 'error'] as const) vi.spyOn(console, method).mockImplementation(() => {});
  const report = await runChaos({
    seed,
    operations,
    minutes,
    restartBackend: restartLocalBackendServer(path.resolve(import.meta.dirname, '../../..')),
  });
  process.stdout.write(reportLine(report) + '\n');
  for (const problem of report.problems) process.stdout.write('[chaos] ' + problem + '\n');
  expect(report.problems).toEqual([]);
  expect(report.lost).toBe(0);
}, (minutes ?? 2) * 60000 + 600000);
