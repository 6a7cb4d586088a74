import { describe, expect, it } from 'vitest';
import { countOf } from './plural';

describe('countOf', () => {
  it.each([
    [0, 'item', undefined, '0 items'],
    [1, 'item', undefined, '1 item'],
    [2, 'Receipt', undefined, '2 Receipts'],
    [1, 'Receipt', undefined, '1 Receipt'],
    [3, 'person', 'people', '3 people'],
  ])('%i %s', (count, word, pluralWord, text) => {
    expect(countOf(count, word, pluralWord)).toBe(text);
  });
});
