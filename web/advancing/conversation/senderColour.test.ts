// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { senderColour, senderHue } from './senderColour';

// The reference: the same rule in exact integer arithmetic.
function referenceHue(address: string): number {
  let h = 0n;
  for (const character of address.toLowerCase()) h = (h * 31n + BigInt(character.codePointAt(0) ?? 0)) % 2n ** 32n;
  return Number(h % 360n);
}

describe('senderHue', () => {
  it.each([
    ['a', 97],
    ['promoter@venue.test', referenceHue('promoter@venue.test')],
    ['A.Very.Long.Address.Of.Someone@production-company.example.org', referenceHue('a.very.long.address.of.someone@production-company.example.org')],
    ['PROMOTER@VENUE.TEST', referenceHue('promoter@venue.test')],
  ])('%s → %i', (address, hue) => {
    expect(senderHue(address)).toBe(hue);
  });

  it('overflows like an unsigned 32-bit integer, never negative', () => {
    const address = 'zzzzzzzzzzzzzzzzzzzzzzzz@zzzzzzzzzzzzzzz.zz';
    expect(senderHue(address)).toBe(referenceHue(address));
    expect(senderHue(address)).toBeGreaterThanOrEqual(0);
  });
});

describe('senderColour', () => {
  it.each([
    [false, { background: 'hsl(97 78% 94%)', border: 'hsl(97 55% 68%)', text: 'hsl(97 45% 20%)' }],
    [true, { background: 'hsl(97 40% 22%)', border: 'hsl(97 50% 45%)', text: 'hsl(97 60% 90%)' }],
  ])('dark %s', (dark, colours) => {
    expect(senderColour('a', dark)).toEqual(colours);
  });
});
