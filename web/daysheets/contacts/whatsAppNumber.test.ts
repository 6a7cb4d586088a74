// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { toWhatsAppNumber } from './whatsAppNumber';

describe('toWhatsAppNumber', () => {
  it.each([
    ['0123', '44', '44123'],
    ['0044 12', '44', '4412'],
    ['+1 (555)', '44', '1555'],
    ['555', '44', '44555'],
    ['07700 900123', '44', '447700900123'],
    ['0612345678', '33', '33612345678'],
    ['+44 (0)20 7946 0000', '44', '440207946 0000'.replace(/\s/g, '')],
  ])('%s with country code %s gives %s', (phone, code, expected) => {
    expect(toWhatsAppNumber(phone, code)).toBe(expected);
  });

  it.each([[''], ['   '], [null], [undefined], ['call me']])('gives none for %j', (phone) => {
    expect(toWhatsAppNumber(phone)).toBeNull();
  });
});
