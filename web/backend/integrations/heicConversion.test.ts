// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isHeicFile, prepareUploadFile } from './heicConversion';

beforeEach(() => {
  for (const method of ['info', 'warn'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const heic = () => new File([new Uint8Array(50)], 'IMG_0001.HEIC', { type: '' });
const jpeg = (size: number) => new Blob([new Uint8Array(size)], { type: 'image/jpeg' });
const failing = async (): Promise<never> => {
  throw new Error('cannot decode');
};

describe('HEIC uploads', () => {
  it.each([
    [{ name: 'a.heic', type: '' }, true],
    [{ name: 'a.HEIF', type: '' }, true],
    [{ name: 'photo', type: 'image/heic' }, true],
    [{ name: 'photo', type: 'image/heif' }, true],
    [{ name: 'a.heic.png', type: 'image/png' }, false],
    [{ name: 'a.jpg', type: 'image/jpeg' }, false],
  ])('%j is HEIC: %s', (file, expected) => {
    expect(isHeicFile(file)).toBe(expected);
  });

  it.each([
    ['heic2any works', { heic: async () => jpeg(5000), canvas: failing }, 'IMG_0001.jpg', 5000],
    ['heic2any fails, canvas gives a picture', { heic: failing, canvas: async () => jpeg(2000) }, 'IMG_0001.jpg', 2000],
    ['canvas gives a blank of 1000 bytes or less', { heic: failing, canvas: async () => jpeg(1000) }, 'IMG_0001.HEIC', 50],
    ['both fail', { heic: failing, canvas: failing }, 'IMG_0001.HEIC', 50],
  ])('%s: stores %s', async (_case, converters, name, size) => {
    const prepared = await prepareUploadFile(heic(), converters);
    expect(prepared.name).toBe(name);
    expect(prepared.size).toBe(size);
  });

  it('leaves other files alone', async () => {
    const png = new File([new Uint8Array(3)], 'plot.png', { type: 'image/png' });
    expect(await prepareUploadFile(png, { heic: failing, canvas: failing })).toBe(png);
  });
});
