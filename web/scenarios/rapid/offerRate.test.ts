// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { OfferRateUnavailable, rateQuestion, readRateAnswer, resolveOfferRate } from './offerRate';

describe('readRateAnswer', () => {
  it.each([
    ['0.85', '0.85'],
    [' 0.79. ', '0.79'],
    [{ text: '1.1712' }, '1.1712'],
    [0.85, '0.85'],
    ['1 EUR = 0.85 GBP', null],
    ['about 0.8', null],
    ['0', null],
    ['0,85', null],
    ['', null],
    [{ text: null }, null],
    [null, null],
  ])('%j reads as %s', (answer, rate) => {
    expect(readRateAnswer(answer)?.toString() ?? null).toBe(rate);
  });
});

describe('resolveOfferRate', () => {
  const failing = () => Promise.reject(new Error('down'));
  it.each([
    ['GBP needs no rate', 'GBP', () => Promise.resolve(2), () => Promise.resolve('9'), '1', []],
    ['the rate service first', 'EUR', () => Promise.resolve(0.85), () => Promise.resolve('9'), '0.85', ['rates']],
    ['the assistant when the service knows none', 'USD', failing, () => Promise.resolve({ text: '0.79' }), '0.79', ['rates', 'assistant']],
  ])('%s', async (_name, currency, knownRate, ask, rate, asked) => {
    const calls: string[] = [];
    const found = await resolveOfferRate(currency, {
      knownRate: (from, to) => (calls.push('rates'), expect([from, to]).toEqual([currency, 'GBP']), knownRate()),
      ask: (args) => (calls.push('assistant'), expect(args).toEqual({ prompt: rateQuestion(currency), add_context_from_internet: true }), ask()),
    });
    expect([found.toString(), calls]).toEqual([rate, asked]);
  });

  it.each([
    ['an unreadable answer', () => Promise.resolve({ text: 'I cannot say' })],
    ['a failing assistant', failing],
  ])('stops with a message, never a rate of 1, on %s', async (_name, ask) => {
    const attempt = resolveOfferRate('EUR', { knownRate: failing, ask });
    await expect(attempt).rejects.toBeInstanceOf(OfferRateUnavailable);
    await expect(attempt).rejects.toThrow('Could not get a valid exchange rate from EUR to GBP. Check your connection and try again.');
  });

  it('asks the question the assistant expects', () => {
    expect(rateQuestion('EUR')).toBe('What is the current exchange rate from EUR to GBP? Return ONLY a number (e.g., 0.79 if 1 EUR = 0.79 GBP)');
  });
});
