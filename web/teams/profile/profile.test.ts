// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { joinFullName, splitFullName } from './profileName';
import { FALLBACK_TIME_ZONES, offeredTimeZones } from './timeZones';

describe('profile name', () => {
  it.each([
    ['Mary Ann Smith', 'Mary', 'Ann Smith'], ['Mary', 'Mary', ''], ['', '', ''], [null, '', ''], ['  Jo   Lee ', 'Jo', 'Lee'],
  ])('splits %j', (full, first, last) => expect(splitFullName(full)).toEqual({ first_name: first, last_name: last }));

  it.each([
    ['Mary', '', 'Mary'], ['Mary', 'Ann Smith', 'Mary Ann Smith'], ['', 'Smith', 'Smith'], [' Mary ', ' ', 'Mary'],
  ])('joins %j and %j', (first, last, full) => expect(joinFullName(first, last)).toBe(full));
});

describe('time zones offered', () => {
  it('are the platform\'s list when it has one', () => {
    expect(offeredTimeZones({ supportedValuesOf: () => ['Europe/Oslo'] })).toEqual(['Europe/Oslo']);
  });
  it.each([
    ['no list', {}], ['an empty list', { supportedValuesOf: () => [] }],
    ['a failing list', { supportedValuesOf: () => { throw new RangeError('no'); } }],
  ])('fall back to the fixed 31 with %s', (_name, intl) => {
    expect(offeredTimeZones(intl)).toEqual([...FALLBACK_TIME_ZONES]);
    expect(FALLBACK_TIME_ZONES).toHaveLength(31);
  });
});
