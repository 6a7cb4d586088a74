// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { settable } from './settable';

describe('settable', () => {
  it('changes only the given fields, keeps earlier changes, and resets to the untouched defaults', () => {
    const defaults = { a: 1, b: 'x' };
    const s = settable(defaults);
    s.configure({ a: 2 });
    s.configure({ b: 'y' });
    expect(s.current()).toEqual({ a: 2, b: 'y' });
    s.reset();
    expect(s.current()).toEqual({ a: 1, b: 'x' });
    expect(defaults).toEqual({ a: 1, b: 'x' });
  });
});
