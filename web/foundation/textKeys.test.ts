// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { sameEmail, textKey } from './textKeys';

describe('text keys', () => {
  it.each([
    ['  Ann@Example.COM ', 'ann@example.com'],
    ['', ''],
    [null, ''],
    [42, ''],
  ])('%j → %j', (value, key) => {
    expect(textKey(value)).toBe(key);
  });

  it.each([
    ['ann@example.com', ' ANN@example.com', true],
    ['ann@example.com', 'bob@example.com', false],
    ['', '', false],
    [undefined, undefined, false],
    ['  ', '', false],
  ])('sameEmail(%j, %j) is %s', (a, b, same) => {
    expect(sameEmail(a, b)).toBe(same);
  });
});
