// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { analysedFee, dealNotesPrompt, termsFromAnswer, type DealTerms } from './dealNotesAnalysis';

const form: DealTerms = { applyWithholding: false, withholdingRate: '0', commissionRate: '12', buyout: '', country: 'France' };

describe('termsFromAnswer', () => {
  it.each([
    [
      'takes every non-zero figure and the country, and applies withholding',
      { withholding_tax_rate: 15, agent_commission_rate: 10, buyout_amount: 500, country: 'Germany', explanation: 'Found 15% WHT' },
      { applyWithholding: true, withholdingRate: '15', commissionRate: '10', buyout: '500', country: 'Germany' },
      'Found 15% WHT',
    ],
    [
      'keeps the form where the answer says 0 or nothing, and withholding off at rate 0',
      { withholding_tax_rate: 0, agent_commission_rate: 0, buyout_amount: 0, country: '', explanation: '' },
      { ...form, applyWithholding: false },
      null,
    ],
    ['reads figures given as text', { withholding_tax_rate: '20.42', country: '  Japan ' }, { ...form, applyWithholding: true, withholdingRate: '20.42', country: 'Japan' }, null],
    ['ignores an answer that is no object', 'no idea', { ...form, applyWithholding: false }, null],
    ['ignores unreadable figures', { agent_commission_rate: 'ten', buyout_amount: null }, form, null],
  ])('%s', (_, answer, terms, explanation) => {
    expect(termsFromAnswer(form, answer)).toEqual({ terms, explanation });
  });
});

describe('the request', () => {
  it.each([
    ['10000', '500', '10000'],
    ['', '2500.50', '2500.5'],
    ['0', '300', '300'],
  ])('guaranteed %j, potential %j analyses a fee of %s', (guaranteed, potential, fee) => {
    expect(analysedFee(guaranteed, potential)).toBe(fee);
  });

  it('asks for the five fields for the fee in its currency', () => {
    const prompt = dealNotesPrompt('10000', 'EUR', '15% agent commission, €500 buyout');
    expect(prompt.split('\n')).toEqual([
      'Analyze the following deal notes and extract any tax-related information that should be applied to a show fee of 10000 EUR:',
      '',
      'Deal Notes:',
      '15% agent commission, €500 buyout',
      '',
      'Return a JSON object with:',
      '- withholding_tax_rate: number (percentage, e.g., 15 for 15%, or 0 if none mentioned)',
      '- agent_commission_rate: number (percentage, or 0 if none mentioned)',
      '- buyout_amount: number (amount in EUR, or 0 if none mentioned)',
      '- country: string (country name like "United States", "Germany", etc. if mentioned, or empty string)',
      '- explanation: string (brief explanation of what was found)',
    ]);
  });
});
