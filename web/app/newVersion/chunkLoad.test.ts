import { describe, expect, it } from 'vitest';
import { isChunkLoadFailure } from './chunkLoad';

describe('isChunkLoadFailure', () => {
  it.each([
    ['Chromium', new TypeError('Failed to fetch dynamically imported module: http://127.0.0.1/assets/Privacy-x1.js'), true],
    ['Firefox', new TypeError('error loading dynamically imported module: http://127.0.0.1/assets/Privacy-x1.js'), true],
    ['WebKit', new TypeError('Importing a module script failed.'), true],
    ['a style sheet', new Error('Unable to preload CSS for /assets/Privacy-x1.css'), true],
    ['a page that threw while loading', new Error('Cannot read properties of undefined'), false],
    ['a network failure of a backend read', new TypeError('Failed to fetch'), false],
    ['no error at all', undefined, false],
  ])('%s', (_engine, error, expected) => {
    expect(isChunkLoadFailure(error)).toBe(expected);
  });
});
