// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { extractedFields, isReceiptFile, RECEIPT_EXTRACTION_SCHEMA } from './receiptExtraction';

describe('reading a receipt into the expense form', () => {
  it('asks for the six fields the form takes', () => {
    expect(Object.keys(RECEIPT_EXTRACTION_SCHEMA.properties)).toEqual(['date', 'description', 'amount_net', 'vat_amount', 'currency', 'location']);
    expect(RECEIPT_EXTRACTION_SCHEMA.properties.currency.description).toMatch(/Do NOT default to EUR/);
  });

  it.each<[string, unknown, Record<string, string> | null]>([
    [
      'a full reading',
      { status: 'success', output: { date: '2026-07-05', description: 'Pret', amount_net: 100, vat_amount: 20, currency: 'eur', location: 'Paris' } },
      { date: '2026-07-05', description: 'Pret', netAmount: '100', vatAmount: '20', currency: 'EUR', location: 'Paris' },
    ],
    ['only what it gives replaces', { status: 'success', output: { amount_net: 12.5, date: null, description: '  ' } }, { netAmount: '12.5' }],
    ['VAT of 0 is given (it counts)', { status: 'success', output: { vat_amount: 0 } }, { vatAmount: '0' }],
    ['a currency the form does not offer', { status: 'success', output: { currency: '€' } }, {}],
    ['a failed reading', { status: 'error', output: { amount_net: 5 } }, null],
    ['no output', { status: 'success' }, null],
    ['nothing', null, null],
  ])('%s', (_name, answer, fields) => {
    expect(extractedFields(answer)).toEqual(fields);
  });

  it.each<[string, string, boolean]>([
    ['IMG_1.jpg', 'image/jpeg', true],
    ['scan.pdf', 'application/pdf', true],
    ['IMG_2.HEIC', '', true],
    ['notes.txt', 'text/plain', false],
  ])('%s (%s) is a receipt: %s', (name, type, ok) => {
    expect(isReceiptFile({ name, type })).toBe(ok);
  });
});
