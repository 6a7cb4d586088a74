// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ageRestrictionLabel, autoFillQuery, venueTypeOf } from './venueTypes';

describe('venue types and age restrictions', () => {
  it.each([
    ['stadium', 'Stadium'],
    ['club', 'Club/Nightclub'],
    ['bogus', 'Other'],
    [null, 'Other'],
  ])('type %j reads %s', (value, label) => {
    expect(venueTypeOf(value).label).toBe(label);
  });

  it.each([
    ['all_ages', 'All Ages'],
    ['varies', 'Varies by event'],
    ['19+', '19+'],
    ['', 'Not specified'],
    [null, 'Not specified'],
  ])('age restriction %j reads %s', (value, label) => {
    expect(ageRestrictionLabel(value)).toBe(label);
  });
});

describe('autoFillQuery', () => {
  it.each([
    ['Paris Arena', 'Paris', null, { name: 'Paris Arena', city: 'Paris' }],
    ['TBC', 'Paris', null, null],
    ['tbc', 'Paris', 'Le Zenith', { name: 'Le Zenith', city: 'Paris' }],
    ['Paris Arena', 'TBC', null, null],
    ['Paris Arena', '  ', null, null],
    ['', 'Paris', '  ', null],
  ])('%j in %j (typed %j)', (name, city, typed, expected) => {
    expect(autoFillQuery(name, city, typed)).toEqual(expected);
  });
});
