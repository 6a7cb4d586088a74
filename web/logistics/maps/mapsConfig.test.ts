import { describe, expect, it, vi } from 'vitest';
import { createMapTilesLoader } from './mapsConfig';

const TILES = { tileUrl: 'http://tiles.test/{z}/{x}/{y}.png', attribution: '© map data', apiKey: 'k' };

describe('the maps provider settings from the backend', () => {
  it.each([
    ['an unset provider, in words that name the setting', { data: null, error: { message: 'The maps provider is not configured (set TOURVANE_MAPS_PROVIDER_URL)' } }, 'The maps provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_MAPS_PROVIDER_URL.'],
    ['a refusal, named by the function', { data: null, error: { message: 'tiles refused' } }, 'maps-config: tiles refused'],
    ['a failure without text', { data: null, error: { message: '' } }, 'maps-config: invoke failed'],
    ['an answer without a tile address', { data: { attribution: 'x' }, error: null }, 'maps-config returned no tile address'],
    ['a blank tile address', { data: { tileUrl: '  ' }, error: null }, 'maps-config returned no tile address'],
  ])('%s fails with its message', async (_case, answer, message) => {
    const load = createMapTilesLoader(async () => answer);
    await expect(load()).rejects.toThrow(message);
  });

  it('asks once for every map of the page', async () => {
    const invoke = vi.fn(async () => ({ data: TILES, error: null }));
    const load = createMapTilesLoader(invoke);
    expect(await Promise.all([load(), load()])).toEqual([TILES, TILES]);
    expect(await load()).toEqual(TILES);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('maps-config', {});
  });

  it('asks again after a failure', async () => {
    const invoke = vi
      .fn()
      .mockResolvedValueOnce({ data: null, error: { message: 'offline' } })
      .mockResolvedValueOnce({ data: TILES, error: null });
    const load = createMapTilesLoader(invoke);
    await expect(load()).rejects.toThrow('maps-config: offline');
    expect(await load()).toEqual(TILES);
    expect(invoke).toHaveBeenCalledTimes(2);
  });
});
