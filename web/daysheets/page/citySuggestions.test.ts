// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { WorldCity } from '../../logistics/timezones';
import { citySuggestions } from './citySuggestions';

const city = (name: string, iso2: string, pop: number) => ({ city: name, iso2, pop }) as WorldCity;
const records = [
  city('Paris', 'FR', 2_000_000),
  city('Paris', 'US', 25_000),
  city('Paris', 'FR', 1),
  city('Par', 'IN', 10),
  city('Paraná', 'AR', 250_000),
  city('Parma', 'IT', 190_000),
  city('Pärnu', 'EE', 40_000),
  city('Parintins', 'BR', 100_000),
  city('Paranaguá', 'BR', 150_000),
  city('Parral', 'MX', 100_001),
  city('Paraíso', 'MX', 90_000),
  city('Lyon', 'FR', 500_000),
];

describe('city suggestions', () => {
  it('offers nothing for one letter', () => {
    expect(citySuggestions(records, 'p')).toEqual([]);
  });

  it('"par" offers at most 8, the exact name first, then by population, accents ignored', () => {
    const offered = citySuggestions(records, ' PAR');
    expect(offered).toHaveLength(8);
    expect(offered[0]).toEqual({ name: 'Par', iso2: 'IN' });
    expect(offered.slice(1, 4)).toEqual([{ name: 'Paris', iso2: 'FR' }, { name: 'Paraná', iso2: 'AR' }, { name: 'Parma', iso2: 'IT' }]);
    expect(citySuggestions(records, 'parn')).toEqual([{ name: 'Pärnu', iso2: 'EE' }]);
    expect(offered.filter((entry) => entry.name === 'Paris' && entry.iso2 === 'FR')).toHaveLength(1);
  });
});
