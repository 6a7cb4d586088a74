// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { advanceDateList } from './advanceDates';

describe('advanceDateList', () => {
  it('leaves out placeholders, unnamed rows and repeats, and sorts by date', () => {
    const rows = [
      { id: 'b', name: 'Roundhouse', date: '2026-07-06' },
      { id: 'a', name: 'Apollo', date: '2026-07-05' },
      { id: 'dup', name: 'Apollo', date: '2026-07-05' },
      { id: 'tbc', name: 'TBC', date: '2026-07-07' },
      { id: 'tba', name: '  tba  ', date: '2026-07-08' },
      { id: 'q', name: '?', date: '2026-07-09' },
      { id: 'blank', name: '   ', date: '2026-07-10' },
      { id: 'none', name: null, date: '2026-07-11' },
      { id: 'same-name-other-day', name: 'Apollo', date: '2026-07-12' },
    ];
    expect(advanceDateList(rows).map((row) => row.id)).toEqual(['a', 'b', 'same-name-other-day']);
  });
});
