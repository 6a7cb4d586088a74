// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  Decimal,
  type RoundingMode,
  currencySymbol,
  formatAmount,
  formatCurrency,
  parseDecimal,
  sumDecimals,
  toDecimal,
  toStoredAmount,
} from './money';

describe('parsing', () => {
  it.each([
    ['10000', '10000'],
    ['  1,234.50 ', '1234.5'],
    ['-0.050', '-0.05'],
    ['+7', '7'],
    ['.5', '0.5'],
    ['5.', '5'],
    ['1.5e3', '1500'],
    ['12e-4', '0.0012'],
    ['1_000_000', '1000000'],
    [0.1, '0.1'],
    [0.85, '0.85'],
    [1e21, '1000000000000000000000'],
    [1e-7, '0.0000001'],
    [-0, '0'],
  ])('%j reads as %s', (input, expected) => {
    expect(Decimal.from(input).toString()).toBe(expected);
  });

  it.each([[''], ['   '], ['abc'], ['1.2.3'], ['-'], ['.'], ['1e'], ['£5'], [NaN], [Infinity], [null], [undefined], ['1e999']])(
    '%j is not a number',
    (input) => {
      expect(parseDecimal(input)).toBeNull();
    },
  );

  it('takes whole bigints', () => {
    expect(Decimal.from(12345678901234567890n).toString()).toBe('12345678901234567890');
  });

  it('throws from `from` on bad input and falls back in `toDecimal`', () => {
    expect(() => Decimal.from('x')).toThrow(RangeError);
    expect(toDecimal('').toString()).toBe('0');
    expect(toDecimal(null, 1).toString()).toBe('1');
    expect(toDecimal('2.5', 1).toString()).toBe('2.5');
  });
});

describe('arithmetic is exact', () => {
  it.each([
    ['add', '0.1', '0.2', '0.3'],
    ['add', '1.005', '-0.005', '1'],
    ['sub', '8500', '892.5', '7607.5'],
    ['sub', '0.3', '0.1', '0.2'],
    ['mul', '10000', '0.85', '8500'],
    ['mul', '1.1', '1.1', '1.21'],
    ['mul', '-2.5', '0.4', '-1'],
    ['percent', '8500', '10', '850'],
    ['percent', '425', '10', '42.5'],
    ['percent', '8500', '20.42', '1735.7'],
  ] as const)('%s(%s, %s) = %s', (operation, left, right, expected) => {
    expect(Decimal.from(left)[operation](right).toString()).toBe(expected);
  });

  it('sums a long list of cents without drift', () => {
    expect(sumDecimals(Array.from({ length: 1000 }, () => 0.1)).toString()).toBe('100');
    expect(sumDecimals([]).toString()).toBe('0');
  });

  it('reproduces the net of a foreign show fee to the cent', () => {
    // 10,000 EUR at 0.85, 10 % commission on gross and a commissioned 500 buyout, 15 % withholding.
    const gross = Decimal.from(10000).mul(0.85);
    const buyout = Decimal.from(500).mul(0.85);
    const commission = gross.percent(10).add(buyout.percent(10));
    const net = gross.sub(commission).sub(gross.percent(15)).add(buyout);
    expect(net.toString()).toBe('6757.5');
    expect(formatCurrency(net, 'GBP')).toBe('£6,757.50');
  });
});

describe('division and rounding', () => {
  it.each<[string, string, number, RoundingMode, string]>([
    ['1', '3', 4, 'halfAwayFromZero', '0.3333'],
    ['2', '3', 2, 'halfAwayFromZero', '0.67'],
    ['-2', '3', 2, 'halfAwayFromZero', '-0.67'],
    ['10', '4', 0, 'halfAwayFromZero', '3'],
    ['-10', '4', 0, 'halfAwayFromZero', '-3'],
    ['10', '4', 0, 'halfEven', '2'],
    ['14', '4', 0, 'halfEven', '4'],
    ['10', '4', 0, 'towardZero', '2'],
    ['-10', '4', 0, 'floor', '-3'],
    ['-10', '4', 0, 'ceil', '-2'],
    ['10', '4', 0, 'ceil', '3'],
    ['10', '-4', 0, 'floor', '-3'],
    ['0.5', '0.25', 0, 'halfAwayFromZero', '2'],
    ['100', '0.003', 3, 'halfAwayFromZero', '33333.333'],
  ])('%s / %s to %i decimals (%s) = %s', (left, right, scale, mode, expected) => {
    expect(Decimal.from(left).div(right, scale, mode).toString()).toBe(expected);
  });

  it('refuses to divide by zero', () => {
    expect(() => Decimal.from(1).div('0.00', 2)).toThrow('Division by zero');
  });

  it.each<[string, number, RoundingMode, string]>([
    ['2.345', 2, 'halfAwayFromZero', '2.35'],
    ['-2.345', 2, 'halfAwayFromZero', '-2.35'],
    ['2.345', 2, 'halfEven', '2.34'],
    ['2.355', 2, 'halfEven', '2.36'],
    ['2.349', 2, 'towardZero', '2.34'],
    ['-2.341', 2, 'floor', '-2.35'],
    ['2.341', 2, 'ceil', '2.35'],
    ['2.3', 4, 'halfAwayFromZero', '2.3'],
    ['1234.5', 0, 'halfAwayFromZero', '1235'],
  ])('round(%s, %i, %s) = %s', (value, scale, mode, expected) => {
    expect(Decimal.from(value).round(scale, mode).toString()).toBe(expected);
  });

  it.each([
    // Binary floats get these wrong: 1.005 * 100 is 100.49999….
    [1.005, 1.01],
    [-1.005, -1.01],
    [6757.499, 6757.5],
    [0.125, 0.13],
    ['2.675', 2.68],
  ])('stores %j as %j', (value, expected) => {
    expect(toStoredAmount(value)).toBe(expected);
  });
});

describe('comparison', () => {
  it.each([
    ['1.50', '1.5', 0],
    ['-0.01', '0', -1],
    ['100', '99.999', 1],
  ] as const)('compare(%s, %s) = %i', (left, right, expected) => {
    expect(Decimal.from(left).compare(right)).toBe(expected);
  });

  it('answers signs', () => {
    expect(Decimal.from('0.00').isZero()).toBe(true);
    expect(Decimal.from('-3').isNegative()).toBe(true);
    expect(Decimal.from('-3').abs().isPositive()).toBe(true);
  });
});

describe('formatting', () => {
  it.each([
    ['6757.5', {}, '6,757.50'],
    ['-1234567.891', {}, '-1,234,567.89'],
    ['0.004', {}, '0.00'],
    ['-0.004', {}, '0.00'],
    ['999.995', {}, '1,000.00'],
    ['8500', { decimals: 0 }, '8,500'],
    ['1234.5', { grouping: false }, '1234.50'],
    ['0.85', { decimals: 4 }, '0.8500'],
  ] as const)('formatAmount(%s, %j) = %s', (value, options, expected) => {
    expect(formatAmount(value, options)).toBe(expected);
  });

  it.each([
    ['6757.5', 'GBP', {}, '£6,757.50'],
    ['-20', 'GBP', {}, '-£20.00'],
    ['1000', 'EUR', {}, '€1,000.00'],
    ['12.3', 'USD', {}, '$12.30'],
    ['1250', 'CHF', {}, 'CHF 1,250.00'],
    ['1250', 'JPY', { symbol: '¥', decimals: 0 }, '¥1,250'],
  ] as const)('formatCurrency(%s, %s, %j) = %s', (value, currency, options, expected) => {
    expect(formatCurrency(value, currency, options)).toBe(expected);
  });

  it.each([
    ['GBP', '£'],
    ['USD', '$'],
    ['EUR', '€'],
    ['SEK', 'SEK'],
  ])('symbol of %s is %s', (currency, symbol) => {
    expect(currencySymbol(currency)).toBe(symbol);
  });

  it('keeps an exact value through JSON and numbers', () => {
    expect(JSON.stringify({ amount: Decimal.from('8500.00') })).toBe('{"amount":"8500"}');
    expect(Decimal.from('6757.50').toNumber()).toBe(6757.5);
  });
});
