// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { reorderedGroupOrders, reorderedOrders } from './lineOrder';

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

describe('reorderedGroupOrders', () => {
  const group = [
    { id: 'g1', order: 1 },
    { id: 'g2', order: 2 },
    { id: 'g3', order: 3 },
  ];
  const rows = [[{ id: 'a', order: 0 }], group, [{ id: 'z', order: 4 }]];
  it.each([
    ['a group moved to the top: its nights first', rows, 1, 0, [{ id: 'g1', order: 0 }, { id: 'g2', order: 1 }, { id: 'g3', order: 2 }, { id: 'a', order: 3 }]],
    ['a single line moved below the group: only it and the group are written', rows, 0, 1, [{ id: 'g1', order: 0 }, { id: 'g2', order: 1 }, { id: 'g3', order: 2 }, { id: 'a', order: 3 }]],
    ['the last line moved above the group', rows, 2, 1, [{ id: 'z', order: 1 }, { id: 'g1', order: 2 }, { id: 'g2', order: 3 }, { id: 'g3', order: 4 }]],
    ['the first line dropped last: the group keeps its orders less one', rows, 0, 2, [{ id: 'g1', order: 0 }, { id: 'g2', order: 1 }, { id: 'g3', order: 2 }, { id: 'z', order: 3 }, { id: 'a', order: 4 }]],
    ['dropped where it was', rows, 1, 1, []],
  ])('%s', (_label, list, from, to, expected) => {
    expect(reorderedGroupOrders(list, from, to)).toEqual(expected);
  });
});
