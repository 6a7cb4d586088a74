// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  centredAt,
  containsPoint,
  handleAt,
  hitObject,
  moveGroup,
  newObjectId,
  placedIconSize,
  pointerRotation,
  resizeObject,
  restack,
  rotatedBy,
} from './plotGeometry';
import { isLibraryIconUrl, readCanvas, type PlotObject } from './plotTypes';

const box = (extra: Partial<PlotObject> = {}): PlotObject => ({ id: 'a', type: 'svg_icon', x: 100, y: 100, width: 80, height: 80, ...extra });

describe('placing icons', () => {
  it.each([
    [256, 128, 80, 40],
    [128, 256, 40, 80],
    [40, 30, 40, 30],
    [256, 256, 80, 80],
  ])('a %i × %i icon is placed at %i × %i', (w, h, ew, eh) => {
    expect(placedIconSize(w, h)).toEqual({ width: ew, height: eh });
  });

  it.each([
    ['an 80 × 40 icon', 80, 40, 360, 230],
    ['a new square or circle', 80, 80, 360, 210],
    ['a new text box', 80, 20, 360, 240],
  ])('centres %s on the canvas', (_what, w, h, x, y) => {
    expect(centredAt(w, h)).toEqual({ x, y });
  });

  it('makes ids of prefix, time and nine base-36 characters', () => {
    expect(newObjectId('icon', 1700000000000)).toMatch(/^icon_1700000000000_[0-9a-z]{9}$/);
  });
});

describe('hit-testing rotated boxes', () => {
  const tall = box({ x: 360, y: 200, width: 80, height: 20, rotation: 90 });
  it.each([
    ['the centre', { x: 400, y: 210 }, true],
    ['inside once turned', { x: 405, y: 240 }, true],
    ['outside once turned', { x: 370, y: 210 }, false],
  ])('%s', (_name, p, inside) => {
    expect(containsPoint(tall, p)).toBe(inside);
  });

  it('answers the topmost object', () => {
    expect(hitObject([box({ id: 'under' }), box({ id: 'over' })], { x: 120, y: 120 })?.id).toBe('over');
    expect(hitObject([box()], { x: 10, y: 10 })).toBeNull();
  });

  it('finds the handles turned with the object', () => {
    expect(handleAt(box(), { x: 140, y: 72 })).toBe('rotate');
    expect(handleAt(box(), { x: 180, y: 180 })).toBe('resize');
    expect(handleAt(box({ rotation: 180 }), { x: 140, y: 208 })).toBe('rotate');
  });
});

describe('moving', () => {
  it.each([
    ['a free drag', false, { x: 27, y: 0 }, 127],
    ['a snapped drag of 27', true, { x: 27, y: 0 }, 120],
  ])('%s', (_name, snap, offset, x) => {
    expect(moveGroup([box()], offset, snap)[0].x).toBe(x);
  });

  it('keeps a group touching the right edge in place when dragged right', () => {
    const moved = moveGroup([box({ x: 720 }), box({ id: 'b', x: 600 })], { x: 50, y: 0 }, false);
    expect(moved.map((o) => o.x)).toEqual([720, 600]);
  });
});

describe('resizing keeps the aspect and 20 to 400 per side', () => {
  const wide = box({ width: 200, height: 50, x: 300, y: 200 });
  it.each([
    ['shrinking far', wide, 0.01, 80, 20],
    ['growing far', wide, 10, 400, 100],
    ['an 80 × 80 icon shrinking', box(), 0.01, 20, 20],
    ['an 80 × 80 icon growing', box(), 100, 400, 400],
    ['half', wide, 0.5, 100, 25],
  ])('%s', (_name, start, factor, width, height) => {
    const resized = resizeObject(start, 100, 100 * factor);
    expect([resized.width, resized.height]).toEqual([width, height]);
    expect(resized.x + resized.width / 2).toBe(start.x + start.width / 2);
  });

  it('scales a text object\'s font, never below 6', () => {
    const text = box({ type: 'text', width: 80, height: 40, fontSize: 14 });
    expect(resizeObject(text, 100, 200).fontSize).toBe(28);
    expect(resizeObject({ ...text, fontSize: 10 }, 100, 1).fontSize).toBe(6);
  });
});

describe('rotating', () => {
  it.each([
    [330, 45, 15],
    [0, 45, 45],
    [350, 15, 5],
  ])('%i° turned by %i° gives %i°', (start, by, end) => {
    expect(rotatedBy(box({ rotation: start }), by).rotation).toBe(end);
  });

  it('follows the pointer plus 90°, in 15° steps with Shift', () => {
    const o = box({ x: 0, y: 0, width: 100, height: 100 });
    expect(pointerRotation(o, { x: 50, y: -50 }, false)).toBe(0);
    expect(pointerRotation(o, { x: 150, y: 50 }, false)).toBe(90);
    expect(pointerRotation(o, { x: 150, y: 40 }, true) % 15).toBe(0);
  });
});

it('brings to front and sends to back keeping the order', () => {
  const objects = ['a', 'b', 'c', 'd'].map((id) => box({ id }));
  expect(restack(objects, new Set(['a', 'c']), true).map((o) => o.id)).toEqual(['b', 'd', 'a', 'c']);
  expect(restack(objects, new Set(['b', 'd']), false).map((o) => o.id)).toEqual(['b', 'd', 'a', 'c']);
});

describe('stored drawings are outside input', () => {
  it.each([
    ['/stageplot-icons/v2/drumkit-1.png', true],
    ['/stageplot-icons/icon-a1b2c3-64x64.svg', true],
    ['https://elsewhere.example/x.png', false],
    ['/stageplot-icons/../secret', false],
    ['javascript:alert(1)', false],
    ['/other/x.png', false],
    [42, false],
  ])('%s may be loaded: %s', (url, ok) => {
    expect(isLibraryIconUrl(url)).toBe(ok);
  });

  it('drops anything that is not a drawing object', () => {
    expect(readCanvas({ objects: [{ id: 'x', type: 'text', x: 0, y: 0, width: 1, height: 1 }, { type: 'svg_icon' }, 'junk'], grayscale: true })).toEqual({
      grayscale: true,
      objects: [{ id: 'x', type: 'text', x: 0, y: 0, width: 1, height: 1 }],
    });
    expect(readCanvas(null)).toEqual({ objects: [], grayscale: false });
  });
});
