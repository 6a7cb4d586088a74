// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { customCategory, threadAddresses } from './customThread';

describe('customCategory', () => {
  it.each([
    ['Band Logistics!!', 'custom_band_logistics'],
    ['  Merch & Parking ', 'custom_merch_parking'],
    ['Set-list 2', 'custom_set_list_2'],
    ['!!! ???', 'custom_thread'],
    ['a'.repeat(70), 'custom_' + 'a'.repeat(40)],
  ])('%s → %s', (title, category) => {
    expect(customCategory(title)).toBe(category);
  });
});

describe('threadAddresses', () => {
  it.each([
    ['a@x.com; b@y.org', ['a@x.com', 'b@y.org']],
    ['a@x.com,\n b@y.org , ', ['a@x.com', 'b@y.org']],
    ['foo, bar@, @x.com, a b@c.de, c@d', []],
  ])('%j → %j', (text, addresses) => {
    expect(threadAddresses(text)).toEqual(addresses);
  });
});
