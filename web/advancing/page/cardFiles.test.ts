// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { CARD_FILE_LIMIT_BYTES, cardFileList, cardFilePath, oversizeText, storedCardFileName, withinLimit } from './cardFiles';

describe('card files', () => {
  it('accepts exactly 10 MB and refuses one byte more', () => {
    const files = [
      { name: 'a.pdf', size: CARD_FILE_LIMIT_BYTES },
      { name: 'b.pdf', size: CARD_FILE_LIMIT_BYTES + 1 },
      { name: 'c.pdf', size: 0 },
    ];
    const { accepted, refused } = withinLimit(files);
    expect(accepted.map((f) => f.name)).toEqual(['a.pdf', 'c.pdf']);
    expect(refused.map((f) => f.name)).toEqual(['b.pdf']);
    expect(oversizeText('b.pdf')).toBe('File "b.pdf" exceeds 10MB limit');
  });

  it.each([
    ['Bühnenplan – Köln.pdf', 'Bühnenplan – Köln.pdf'],
    ['a/b\\c?d#e%f.pdf', 'a_b_c_d_e_f.pdf'],
    ['line\nbreak.txt', 'line_break.txt'],
    ['   ', 'file'],
    ['..', 'file'],
    ['x'.repeat(130) + '.pdf', 'x'.repeat(116) + '.pdf'],
  ])('stores %j under %j', (name, stored) => {
    expect(storedCardFileName(name)).toBe(stored);
  });

  it('keeps each file in its own folder under the tour', () => {
    expect(cardFilePath('tour-1', 'Plan.pdf', 'f1')).toBe('tour-1/advance-files/f1/Plan.pdf');
  });

  it.each([
    [[{ filename: 'a.pdf', url: 'https://x.test/a.pdf', size: 3 }], [{ filename: 'a.pdf', url: 'https://x.test/a.pdf', size: 3 }]],
    [JSON.stringify([{ url: 'https://x.test/b' }]), [{ filename: 'file', url: 'https://x.test/b' }]],
    ['not json', []],
    [null, []],
    [[{ filename: 'no url' }], []],
  ])('reads the kept list %j', (value, list) => {
    expect(cardFileList(value)).toEqual(list);
  });
});
