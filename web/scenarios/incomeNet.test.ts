// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { computeIncomeNet, incomeAmountAndStatus, incomeNetFields, incomeRate, rateFailureText, type IncomeTerms } from './incomeNet';
import { INCOME_WHT_COUNTRIES, INCOME_WHT_RATES, withholdingCountryLabel } from './incomeWithholding';

const terms = (over: Partial<IncomeTerms>): IncomeTerms => ({
  guaranteed: 0,
  potential: 0,
  withholdingApplied: true,
  withholdingRate: 0,
  commissionRate: 0,
  buyout: 0,
  buyoutCommissioned: false,
  rate: 1,
  ...over,
});

describe('computeIncomeNet', () => {
  it.each([
    [
      '10,000 EUR at 0.85, 15 % tax, 10 % commission, a commissioned 500 buyout',
      terms({ guaranteed: '10000', withholdingRate: 15, commissionRate: 10, buyout: 500, buyoutCommissioned: true, rate: '0.85' }),
      { guaranteed_net_gbp: 6757.5, agent_commission_amount_gbp: 892.5, withholding_tax_amount_gbp: 1275, buyout_amount_gbp: 425, amount_gbp: 8500, net_income_gbp: 6757.5 },
    ],
    [
      'the same buyout not commissioned',
      terms({ guaranteed: '10000', withholdingRate: 15, commissionRate: 10, buyout: 500, rate: '0.85' }),
      { guaranteed_net_gbp: 6800, agent_commission_amount_gbp: 850 },
    ],
    [
      '1,000 guaranteed and 500 potential in GBP at 20 % and 10 %',
      terms({ guaranteed: 1000, potential: 500, withholdingRate: 20, commissionRate: 10 }),
      { guaranteed_net_gbp: 700, potential_net_gbp: 350, net_income_gbp: 1050, amount_gbp: 1500 },
    ],
    [
      'potential only: the buyout stays out of the net but is still converted',
      terms({ potential: 2000, buyout: 300, rate: 2 }),
      { guaranteed_net_gbp: 0, potential_net_gbp: 4000, buyout_amount_gbp: 600, net_income_gbp: 4000 },
    ],
    [
      'withholding unticked: its rate does not count',
      terms({ guaranteed: 1000, withholdingApplied: false, withholdingRate: 30 }),
      { withholding_tax_amount_gbp: 0, guaranteed_net_gbp: 1000 },
    ],
    [
      'cents rounded once where stored',
      terms({ guaranteed: '0.10', potential: '0.20', rate: '1.005' }),
      { amount_gbp: 0.3, guaranteed_amount_gbp: 0.1, potential_amount_gbp: 0.2 },
    ],
  ])('%s', (_label, input, expected) => {
    expect(incomeNetFields(computeIncomeNet(input))).toMatchObject(expected);
  });

  it('amount and status follow the guaranteed fee when above 0', () => {
    expect(incomeAmountAndStatus(10000, 0)).toEqual({ amount: 10000, income_status: 'guaranteed' });
    expect(incomeAmountAndStatus('', 2000)).toEqual({ amount: 2000, income_status: 'potential' });
  });
});

describe('incomeRate', () => {
  it.each([
    ['the target currency itself', { currency: 'GBP', target: 'GBP', customRate: '0.5' }, { rate: '1', custom: false }],
    ['a typed custom rate', { currency: 'EUR', target: 'GBP', customRate: '0.85', previewRate: 0.86 }, { rate: '0.85', custom: true }],
    ['the last preview', { currency: 'EUR', target: 'GBP', customRate: '', previewRate: 0.86, rememberedRate: 0.8 }, { rate: '0.86', custom: false }],
    ['the remembered rate', { currency: 'EUR', target: 'GBP', customRate: '0', rememberedRate: 0.8 }, { rate: '0.8', custom: false }],
    ['nothing: saving is refused', { currency: 'EUR', target: 'GBP', customRate: '' }, null],
  ])('%s', (_label, input, expected) => {
    const choice = incomeRate(input);
    expect(choice && { rate: choice.rate.toString(), custom: choice.custom }).toEqual(expected);
  });
});

describe('INCOME_WHT_RATES', () => {
  const groups: [number, number][] = [
    [0, 8], [4.95, 1], [5, 7], [7.5, 2], [10, 52], [12, 4], [12.5, 3], [13, 1], [14, 2], [15, 56], [16.5, 1],
    [19, 1], [20, 31], [20.42, 1], [21, 1], [22, 3], [24, 2], [25, 12], [27, 1], [30, 6], [34, 1], [35, 1],
  ];
  it('holds 197 countries', () => expect(Object.keys(INCOME_WHT_RATES)).toHaveLength(197));
  it.each(groups)('rates %s %% for %i countries', (rate, count) => {
    expect(Object.values(INCOME_WHT_RATES).filter((r) => r === rate)).toHaveLength(count);
  });
  it.each([
    ['Germany', 15, 'Germany (15%)'],
    ['Switzerland', 35, 'Switzerland (35%)'],
    ['Hong Kong', 4.95, 'Hong Kong (4.95%)'],
  ])('%s', (country, rate, label) => {
    expect(INCOME_WHT_RATES[country]).toBe(rate);
    expect(withholdingCountryLabel(country)).toBe(label);
  });
  it('lists the countries alphabetically', () => {
    expect(INCOME_WHT_COUNTRIES.slice(0, 3)).toEqual(['Afghanistan', 'Albania', 'Algeria']);
  });
});

describe('rateFailureText', () => {
  it.each([
    [new Error('Exchange rates are not set up on this server yet. An administrator can turn them on by setting TOURVANE_LATEST_RATES_URL.'),
      'Exchange rates are not set up on this server yet. An administrator can turn them on by setting TOURVANE_LATEST_RATES_URL. Meanwhile, enter a custom rate to go on.'],
    [new Error('API request failed: 502'), 'Failed to fetch exchange rate. Please try again.'],
  ])('%s', (error, text) => {
    expect(rateFailureText(error)).toBe(text);
  });
});
