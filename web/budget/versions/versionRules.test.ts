// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { dayBucket, needsBaseline, relativeTime, versionTitle } from './versionRules';

const NOW = new Date(2026, 5, 20, 12, 0).getTime();
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const MIN = 60_000;

describe('versions', () => {
  it.each([
    [null, true],
    [ago(29 * MIN), false],
    [ago(31 * MIN), true],
  ])('newest version %s → baseline %s', (newest, expected) => {
    expect(needsBaseline(newest, NOW)).toBe(expected);
  });

  it.each([
    [ago(30_000), 'Just now'],
    [ago(1 * MIN), '1 min ago'],
    [ago(5 * MIN), '5 mins ago'],
    [ago(60 * MIN), '1 hour ago'],
    [ago(3 * 24 * 60 * MIN), '3 days ago'],
  ])('%s is %s', (iso, text) => {
    expect(relativeTime(iso, NOW)).toBe(text);
  });

  it.each([
    [new Date(2026, 5, 20, 1).toISOString(), 'Today'],
    [new Date(2026, 5, 19, 23).toISOString(), 'Yesterday'],
    [new Date(2026, 5, 16).toISOString(), 'Earlier this week'],
    [new Date(2026, 5, 10).toISOString(), 'Last week'],
    [new Date(2026, 4, 25).toISOString(), 'Earlier this month'],
    [new Date(2024, 0, 1).toISOString(), '2024'],
  ])('%s is grouped under %s', (iso, bucket) => {
    expect(dayBucket(iso, NOW)).toBe(bucket);
  });

  it('names a version by its note, as an autosave, or as untitled', () => {
    expect(versionTitle({ change_note: 'Final', is_auto: false, created_at: ago(0) })).toBe('Final');
    expect(versionTitle({ change_note: null, is_auto: true, created_at: ago(0) })).toMatch(/^Autosave · /);
    expect(versionTitle({ change_note: null, is_auto: false, created_at: ago(0) })).toBe('Untitled version');
  });
});
