// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { COUNTRIES, findCountry } from './countries';

describe('COUNTRIES', () => {
  it('holds 197 countries with unique two-letter codes, sorted by name', () => {
    expect(COUNTRIES).toHaveLength(197);
    expect(new Set(COUNTRIES.map((c) => c.code)).size).toBe(197);
    expect(COUNTRIES.every((c) => /^[A-Z]{2}$/.test(c.code))).toBe(true);
    const names = COUNTRIES.map((c) => c.name);
    expect(names).toEqual([...names].sort((a, b) => a.localeCompare(b)));
  });

  it.each([
    ['XK', 'Kosovo'],
    ['cg', 'Congo'],
    ['united kingdom', 'United Kingdom'],
    ['CI', 'Ivory Coast'],
    ['TL', 'East Timor'],
  ])('finds %s as %s', (text, name) => {
    expect(findCountry(text)?.name).toBe(name);
  });

  it('has no Democratic Republic of the Congo', () => {
    expect(findCountry('CD')).toBeUndefined();
    expect(findCountry('')).toBeUndefined();
  });
});
