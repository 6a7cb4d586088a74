// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { looksLikeImage } from './imageAddress';

describe('addresses that look like images', () => {
  it.each([
    ['https://cdn.test/Logo.PNG', true],
    ['https://cdn.test/a.jpeg?token=1', true],
    ['https://x.test/storage/v1/render/image/public/a', true],
    ['https://x.test/object?render=image&w=100', true],
    ['https://cdn.test/plot.svg#part', true],
    ['https://cdn.test/rider.pdf', false],
    ['', false],
    [null, false],
  ])('%s → %s', (address, expected) => {
    expect(looksLikeImage(address)).toBe(expected);
  });
});
