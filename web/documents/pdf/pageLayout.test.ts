// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { pageLayout } from './pageLayout';

// An A4 page in PDF points.
const A4 = { width: 595.28, height: 841.89 };

describe('pageLayout', () => {
  it.each([
    ['a plain screen', 816, 1, { scale: 800 / A4.width, pixelRatio: 1, canvasWidth: 800 }],
    ['a double-density screen', 616, 2, { scale: 600 / A4.width, pixelRatio: 2, canvasWidth: 1200 }],
    ['a denser screen, capped at twice', 616, 3, { scale: 600 / A4.width, pixelRatio: 2, canvasWidth: 1200 }],
    ['an unknown density', 616, 0, { scale: 600 / A4.width, pixelRatio: 1, canvasWidth: 600 }],
    ['a viewer with no width yet', 0, 1, { scale: 1, pixelRatio: 1, canvasWidth: 595 }],
    ['a viewer narrower than its margin', 10, 1, { scale: 1, pixelRatio: 1, canvasWidth: 595 }],
  ])('sizes a page on %s', (_name, containerWidth, ratio, expected) => {
    const layout = pageLayout(containerWidth, A4.width, A4.height, ratio);
    expect(layout.scale).toBeCloseTo(expected.scale, 6);
    expect(layout.pixelRatio).toBe(expected.pixelRatio);
    expect(layout.canvasWidth).toBe(expected.canvasWidth);
  });

  it('keeps the page’s proportions', () => {
    const layout = pageLayout(616, A4.width, A4.height, 2);
    expect(layout.width).toBeCloseTo(600, 6);
    expect(layout.height / layout.width).toBeCloseTo(A4.height / A4.width, 6);
    expect(layout.canvasHeight).toBe(Math.floor(layout.height * 2));
  });
});
