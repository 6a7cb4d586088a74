// The chaos run's one scheduler. From the seed alone it decides, step by step, which device acts and what it
// does, what happens to the devices' network (cut, restored, an answer lost) and when the clocks move: every
// step draws the same numbers whatever the steps before it came to, and what a step draws beyond them comes
// from a source of its own. In an overlapping step several devices work at once, and the step's source also
// decides the interleaving (chaosNetwork): whose request the network carries next and whose local transaction
// advances next, each only once every device is done or waiting, and which answers are held for one to three
// steps, the device's work going on into those steps. The network carries one request at a time and the
// clocks stand still within a step (deviceClock), so one seed replays step for step. Each step is written to
// the step log with what it came to (with the order its requests, transactions and held answers advanced in),
// so that two runs of a seed can be compared line by line and a failure found at its step.
import fs from 'node:fs';
import path from 'node:path';
import type { DeviceClocks } from './deviceClock';
import { seededRandom, type Random } from './seededRandom';

export type Action =
  | 'edit'
  | 'create'
  | 'remove'
  | 'sync'
  | 'network'
  | 'restart'
  | 'stop'
  | 'list'
  | 'refusedName'
  | 'clockSetBack'
  | 'clockSkew'
  | 'cascadeDelete'
  | 'awayPastDeletionLog'
  | 'overlap'
  | 'bulkCut'
  | 'refusedUpdate'
  | 'copiedDatabase'
  | 'addedColumn';

/** How often each action comes, per step; `list` takes what is left. */
const WEIGHTS: Array<[Action, number]> = [
  ['edit', 0.26],
  ['create', 0.13],
  ['remove', 0.06],
  ['sync', 0.11],
  ['network', 0.12],
  ['overlap', 0.14],
  ['restart', 0.03],
  ['stop', 0.02],
  ['refusedName', 0.004],
  ['clockSetBack', 0.004],
  ['clockSkew', 0.004],
  ['cascadeDelete', 0.004],
  ['awayPastDeletionLog', 0.002],
  ['bulkCut', 0.001],
  ['refusedUpdate', 0.003],
  ['copiedDatabase', 0.002],
  ['addedColumn', 0.001],
];

export const TABLES = ['tours', 'tour_dates'] as const;
export type Table = (typeof TABLES)[number];

export interface Step {
  n: number;
  /** The device that acts (an index), and another one for the faults that need two. */
  device: number;
  other: number;
  action: Action;
  table: Table;
  /** When above 0, the answer of this device's n-th request from now on is lost. */
  loseAnswerIn: number;
  /** How far the clocks move after the step (ms). */
  advanceMs: number;
  /** The step's own source for whatever else it chooses (which record, which conflict choice, how much). */
  random: Random;
}

/** Steps of a run of `minutes` (the run's length is fixed by the seed and this number, not by the time taken). */
export const STEPS_PER_MINUTE = 1200;

export class ChaosScheduler {
  private readonly random: Random;
  private readonly lines: string[] = [];
  step = 0;

  constructor(
    readonly seed: number,
    readonly devices: number,
    readonly clocks: DeviceClocks,
    private readonly logFile: string | null,
  ) {
    this.random = seededRandom(seed);
    if (logFile) {
      fs.mkdirSync(path.dirname(logFile), { recursive: true });
      fs.writeFileSync(logFile, '');
    }
  }

  /** The next step: always six numbers of the run's source. */
  next(): Step {
    this.step += 1;
    const device = this.random.below(this.devices);
    const other = (device + 1 + this.random.below(this.devices - 1)) % this.devices;
    const roll = this.random.next();
    let action: Action = 'list';
    let bound = 0;
    for (const [candidate, weight] of WEIGHTS) {
      bound += weight;
      if (roll < bound) {
        action = candidate;
        break;
      }
    }
    const table = TABLES[this.random.below(TABLES.length)];
    const lose = this.random.next();
    const advanceMs = 5 + this.random.below(60);
    return {
      n: this.step,
      device,
      other,
      action,
      table,
      loseAnswerIn: lose < 0.08 ? 1 + Math.floor((lose / 0.08) * 3) : 0,
      advanceMs,
      random: seededRandom((this.seed ^ Math.imul(this.step, 0x9e3779b1)) >>> 0),
    };
  }

  /** The clocks move on after a step, as far as the step says. */
  advance(step: Step): void {
    this.clocks.advance(step.advanceMs);
  }

  /** A source of its own for the run's start and end, apart from the steps'. */
  phase(name: string): Random {
    let hash = this.seed >>> 0;
    for (const char of name) hash = Math.imul(hash ^ char.charCodeAt(0), 0x01000193) >>> 0;
    return seededRandom(hash);
  }

  /** Writes one line of the step log. */
  record(line: string): void {
    this.lines.push(line);
    if (this.logFile) fs.appendFileSync(this.logFile, line + '\n');
  }

  get log(): readonly string[] {
    return this.lines;
  }
}
