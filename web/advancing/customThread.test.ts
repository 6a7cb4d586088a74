import { describe, expect, it } from 'vitest';
import { customCategory } from './customThread';

describe('customCategory', () => {
  it.each([
    ['Band Logistics!!', 'custom_band_logistics'],
    ['  Merch & Parking ', 'custom_merch_parking'],
    ['Set-list 2', 'custom_set_list_2'],
  ])('%s → %s', (title, category) => {
    expect(customCategory(title)).toBe(category);
  });
});
