import { afterEach, describe, expect, it, vi } from 'vitest';
import { serializeWrite } from './serializeWrite';
import { captureConsole } from './testing/engineHarness';

const delay = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

afterEach(() => {
  vi.restoreAllMocks();
});

describe('serializeWrite', () => {
  it('runs writes one after another in call order and goes on after a failure, logging it by number', async () => {
    const logs = captureConsole();
    const events: string[] = [];
    const write = (name: string, ms: number, fail = false) => async () => {
      events.push(`start ${name}`);
      await delay(ms);
      events.push(`end ${name}`);
      if (fail) throw new Error(`${name} broke`);
      return name;
    };
    const results = await Promise.all([serializeWrite(write('a', 15)), serializeWrite(write('b', 1, true)), serializeWrite(write('c', 1))]);
    expect(results).toEqual(['a', undefined, 'c']);
    expect(events).toEqual(['start a', 'end a', 'start b', 'end b', 'start c', 'end c']);
    expect(logs().some((line) => /^\[SyncEngine\] Serialized write #\d+ failed: b broke$/.test(line))).toBe(true);
  });
});
