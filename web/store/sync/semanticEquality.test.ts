// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { canonicalText, recordsSemanticallyEqual } from './semanticEquality';

describe('recordsSemanticallyEqual', () => {
  it.each([
    ['both missing alike', null, null, true],
    ['null against undefined', null, undefined, false],
    ['one missing', { id: 'a' }, null, false],
    ['bookkeeping fields differ', { id: 'a', updated_at: '2026-01-01T00:00:00Z', created_at: 'x', _pendingSync: true, name: 'n' }, { id: 'b', updated_at: '2026-02-01T00:00:00Z', name: 'n' }, true],
    ['the creator the backend filled in is bookkeeping', { name: 'n' }, { name: 'n', created_by: 'user-1' }, true],
    ['empty, absent and null are one', { notes: '', city: null }, { notes: null }, true],
    ['the same instant written two ways', { starts_at: '2026-03-01T10:00:00Z' }, { starts_at: '2026-03-01T10:00:00.000+00:00' }, true],
    ['different instants', { starts_at: '2026-03-01T10:00:00Z' }, { starts_at: '2026-03-01T10:00:01Z' }, false],
    ['an "_at" text that is no date compares as text', { seen_at: 'soon' }, { seen_at: 'soon' }, true],
    ['nested key order does not matter', { meta: { a: 1, b: [1, { c: 2, d: 3 }] } }, { meta: { b: [1, { d: 3, c: 2 }], a: 1 } }, true],
    ['list order matters', { tags: ['a', 'b'] }, { tags: ['b', 'a'] }, false],
    ['a number is not its text', { amount: 12 }, { amount: '12' }, false],
    ['a real field change', { name: 'Spring' }, { name: 'Autumn' }, false],
  ])('%s', (_name, a, b, equal) => {
    expect(recordsSemanticallyEqual(a, b)).toBe(equal);
    expect(recordsSemanticallyEqual(b, a)).toBe(equal);
  });

  it('writes canonical texts with sorted keys', () => {
    expect(canonicalText({ b: [1, null, 'x'], a: { d: true, c: undefined } })).toBe('{"a":{"c":null,"d":true},"b":[1,null,"x"]}');
  });
});
