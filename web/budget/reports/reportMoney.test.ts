// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { deductionText, reportPounds, reportVariance, truncateToCents } from './reportMoney';

describe('report money', () => {
  it.each([
    [10.999, '10.99', '£10.99'],
    [19.99, '19.99', '£19.99'],
    ['0.29', '0.29', '£0.29'],
    [-0.001, '-0.01', '-£0.01'],
    [-5.555, '-5.56', '-£5.56'],
    [1234567.899, '1234567.89', '£1,234,567.89'],
    [null, '0', '£0.00'],
  ])('%s is cut to %s and printed %s', (value, cut, printed) => {
    expect(truncateToCents(value).toString()).toBe(cut);
    expect(reportPounds(value)).toBe(printed);
  });

  it.each([
    ['10', '+£10.00'],
    ['0.004', '£0.00'],
    ['-0.004', '£0.00'],
    ['-20', '-£20.00'],
  ])('a variance of %s reads %s', (value, text) => expect(reportVariance(value)).toBe(text));

  it.each([
    [0, '-'],
    [892.5, '-£892.50'],
  ])('a deduction of %s reads %s', (value, text) => expect(deductionText(value)).toBe(text));
});
