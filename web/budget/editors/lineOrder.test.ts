import { describe, expect, it } from 'vitest';
import { reorderedOrders } from './lineOrder';

const lines = [
  { id: 'a', order: 0 },
  { id: 'b', order: 1 },
  { id: 'c', order: 2 },
];

describe('reorderedOrders', () => {
  it.each([
    ['the first line dropped last', lines, 0, 2, [{ id: 'b', order: 0 }, { id: 'c', order: 1 }, { id: 'a', order: 2 }]],
    ['neighbours swapped: only they are written', lines, 1, 0, [{ id: 'b', order: 0 }, { id: 'a', order: 1 }]],
    ['dropped where it was', lines, 1, 1, []],
    ['lines without order all get one', [{ id: 'a' }, { id: 'b', order: null }, { id: 'c', order: '' }], 2, 0, [{ id: 'c', order: 0 }, { id: 'a', order: 1 }, { id: 'b', order: 2 }]],
    ['a drop outside the list', lines, 0, 5, []],
  ])('%s', (_label, list, from, to, expected) => {
    expect(reorderedOrders(list, from, to)).toEqual(expected);
  });
});
