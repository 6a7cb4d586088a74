// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { errorText } from './pageParts';

describe('errorText', () => {
  it.each([
    ['an Error', new Error('disk full'), 'disk full'],
    ['a text', 'offline', 'offline'],
    // The backend client answers failures as plain objects, not Error instances.
    ['an error answered by the backend', { message: 'new row violates row-level security policy', code: '42501' }, 'new row violates row-level security policy'],
    ['an object without words', { code: '42501' }, ''],
    ['nothing', null, ''],
  ])('reads %s', (_name, error, expected) => {
    expect(errorText(error)).toBe(expected);
  });
});
