// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { profitHealth } from './healthColours';

describe('the colour of a P/L card', () => {
  it.each([
    ['no budget yet', 500, 1000, 0, 'grey'],
    ['a loss', -1, 1000, 1000, 'rose'],
    ['a thin profit (1 % of the budget)', 10, 1000, 1000, 'red'],
    ['a profit just under 3 %', 29.99, 1000, 1000, 'red'],
    ['a profit of exactly 3 %', 30, 1000, 1000, 'orange'],
    ['a profit of 5 %', 50, 1000, 1000, 'orange'],
    ['a profit of 10 %', 100, 1000, 1000, 'yellow'],
    ['a profit of 20 %', 200, 1000, 1000, 'green'],
  ])('%s', (_label, value, income, expenses, colour) => {
    expect(profitHealth(value, income, expenses)).toBe(colour);
  });
});
