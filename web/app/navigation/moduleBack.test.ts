// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { countAllowedModules, moduleBackUrl } from './moduleBack';

describe('module back target', () => {
  const tour = { id: 't1', artist_name: 'The Vanes & Co' };
  it.each([
    [tour, 1, '/artist-tours?artist=The%20Vanes%20%26%20Co'],
    [tour, 2, '/tour-dashboard?id=t1&stay=true'],
    [tour, 0, '/tour-dashboard?id=t1&stay=true'],
    [tour, undefined, '/tour-dashboard?id=t1&stay=true'],
    [{ id: 't1', artist_name: '' }, 1, '/tour-dashboard?id=t1&stay=true'],
    [{ artist_name: 'x' }, 1, undefined],
    [null, 1, undefined],
  ])('%j with %s allowed → %s', (t, count, url) => {
    expect(moduleBackUrl(t, count)).toBe(url);
  });

  it('counts only answers whose allowed is exactly true', () => {
    expect(countAllowedModules({ budgeting: { allowed: true }, merch: { allowed: 'true' }, riders: { allowed: 1 }, advance: undefined })).toBe(1);
  });
});
