// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { INCOME_CURRENCIES, budgetCurrencyLabel, feeCurrencyLabel } from './currencies';
import { WITHHOLDING_TAX_RATES, suggestedWithholdingRate } from './withholdingTax';
import { type VenueEntry, calculateVenueNet, incomeSplitOf, tourIncomeFigures, venueToIncomeRecord, missingForVenue } from './venueIncome';

const berlin: VenueEntry = {
  id: '1',
  venue_name: 'Astra',
  city: 'Berlin',
  country: 'DE',
  date: '2026-06-01',
  gross_fee: 10000,
  guaranteed_amount: 10000,
  potential_amount: 0,
  potential_walkout: 10000,
  currency: 'EUR',
  exchange_rate: 0.85,
  subject_to_agent_commission: true,
  agent_commission_rate: 10,
  subject_to_withholding_tax: true,
  withholding_tax_rate: 15,
  buyout_amount: 500,
  buyout_commissioned: true,
  notes: 'Catering buyout',
};

describe('net of a show date', () => {
  it('takes commission on gross and buyout, withholding on gross, and adds the buyout', () => {
    const net = calculateVenueNet(berlin);
    expect(
      Object.fromEntries(Object.entries(net).map(([key, value]) => [key, typeof value === 'string' ? value : value.toString()])),
    ).toEqual({
      grossLocal: '10000',
      currency: 'EUR',
      exchangeRate: '0.85',
      grossBase: '8500',
      buyoutBase: '425',
      whtRate: '15',
      whtBase: '1275',
      agentCommissionRate: '10',
      agentCommissionBase: '892.5',
      netBase: '6757.5',
      displayNetBase: '£6,757.50',
    });
  });

  it.each<[string, Partial<VenueEntry>, string]>([
    ['no gross, a buyout of 300', { gross_fee: 0, buyout_amount: 300, subject_to_agent_commission: false, buyout_commissioned: false }, '255'],
    ['flags off: rates ignored', { subject_to_agent_commission: false, subject_to_withholding_tax: false, buyout_amount: 0 }, '8500'],
    ['buyout not commissioned', { buyout_commissioned: false }, '6800'],
    ['rates typed as text', { agent_commission_rate: '10', withholding_tax_rate: '15', buyout_amount: '500' }, '6757.5'],
    ['empty rate counts 1', { exchange_rate: '', buyout_amount: 0, subject_to_withholding_tax: false, subject_to_agent_commission: false }, '10000'],
    ['missing numbers count 0', { gross_fee: null, buyout_amount: undefined }, '0'],
    ['a float-hostile rate stays exact', { gross_fee: 3, exchange_rate: 0.1, buyout_amount: 0, subject_to_agent_commission: false, subject_to_withholding_tax: false }, '0.3'],
  ])('%s', (_label, change, expected) => {
    expect(calculateVenueNet({ ...berlin, ...change }).netBase.toString()).toBe(expected);
  });

  it('shows the net in the budget currency', () => {
    expect(calculateVenueNet(berlin, 'EUR').displayNetBase).toBe('€6,757.50');
    expect(calculateVenueNet({ ...berlin, currency: '' }, 'USD').currency).toBe('USD');
  });
});

describe('tour figures', () => {
  it.each<[string, VenueEntry[], { expected_income_gbp: number; potential_income_gbp: number; unconverted: number }]>([
    ['none', [], { expected_income_gbp: 0, potential_income_gbp: 0, unconverted: 0 }],
    ['one foreign show', [berlin], { expected_income_gbp: 6757.5, potential_income_gbp: 0, unconverted: 0 }],
    ['a foreign show without a rate is left out, never taken at 1:1', [berlin, { ...berlin, exchange_rate: 0, potential_walkout: 20000 }, { ...berlin, exchange_rate: null }], { expected_income_gbp: 6757.5, potential_income_gbp: 0, unconverted: 2 }],
    [
      'guaranteed 5,000 and potential 2,000 at home',
      [{ ...berlin, currency: 'GBP', exchange_rate: 1, gross_fee: 5000, potential_walkout: 7000, subject_to_agent_commission: false, subject_to_withholding_tax: false, buyout_amount: 0 }],
      { expected_income_gbp: 5000, potential_income_gbp: 2000, unconverted: 0 },
    ],
    [
      'walk-out converted, sums rounded once',
      [
        { ...berlin, gross_fee: 100.005, potential_walkout: 200.01, exchange_rate: 1, subject_to_agent_commission: false, subject_to_withholding_tax: false, buyout_amount: 0 },
        { ...berlin, gross_fee: 100.005, potential_walkout: 100, exchange_rate: 1, subject_to_agent_commission: false, subject_to_withholding_tax: false, buyout_amount: 0 },
      ],
      { expected_income_gbp: 200.01, potential_income_gbp: 100.01, unconverted: 0 },
    ],
  ])('%s', (_label, venues, figures) => {
    expect(tourIncomeFigures(venues)).toEqual(figures);
  });
});

describe('income record of a show date', () => {
  it('carries the deal and the converted figures', () => {
    expect(venueToIncomeRecord(berlin, 'tour-1')).toEqual({
      tour_id: 'tour-1',
      description: 'Astra - Berlin',
      date: '2026-06-01',
      amount: 10000,
      currency: 'EUR',
      exchange_rate_to_gbp: 0.85,
      amount_gbp: 8500,
      country: 'DE',
      withholding_tax_rate: 15,
      withholding_tax_amount_gbp: 1275,
      net_income_gbp: 6757.5,
      location: 'Berlin',
      agent_commission_rate: 10,
      agent_commission_amount_gbp: 892.5,
      buyout_amount: 500,
      buyout_amount_gbp: 425,
      buyout_commissioned: true,
      deal_notes: 'Catering buyout',
    });
  });

  it.each<[string, Partial<VenueEntry>, Record<string, number> | null]>([
    [
      'guarantee with a commissioned buyout',
      {},
      { guaranteed_amount: 10000, potential_amount: 0, guaranteed_amount_gbp: 8500, potential_amount_gbp: 0, guaranteed_net_gbp: 6757.5, potential_net_gbp: 0 },
    ],
    [
      'potential part converted, without buyout',
      { guaranteed_amount: 0, gross_fee: 0, potential_amount: 2000, buyout_amount: 0 },
      { guaranteed_amount: 0, potential_amount: 2000, guaranteed_amount_gbp: 0, potential_amount_gbp: 1700, guaranteed_net_gbp: 0, potential_net_gbp: 1275 },
    ],
    [
      'gross stands in for a missing guarantee',
      { guaranteed_amount: undefined, potential_amount: undefined, gross_fee: 100, exchange_rate: 1, buyout_amount: 0 },
      { guaranteed_amount: 100, potential_amount: 0, guaranteed_amount_gbp: 100, potential_amount_gbp: 0, guaranteed_net_gbp: 75, potential_net_gbp: 0 },
    ],
    ['nothing to split', { guaranteed_amount: 0, gross_fee: 0, potential_amount: 0 }, null],
  ])('split: %s', (_label, change, expected) => {
    expect(incomeSplitOf({ ...berlin, ...change })).toEqual(expected);
  });
});

describe('tables', () => {
  it('holds 35 currencies, GBP first, each code once', () => {
    expect(INCOME_CURRENCIES).toHaveLength(35);
    expect(new Set(INCOME_CURRENCIES.map((currency) => currency.code)).size).toBe(35);
    expect(budgetCurrencyLabel(INCOME_CURRENCIES[0])).toBe('£ British Pound (GBP)');
    expect(feeCurrencyLabel(INCOME_CURRENCIES[34])).toBe('lei RON');
  });

  it.each([
    ['DE', 15],
    ['de', 15],
    ['JP', 20.42],
    ['GB', undefined],
    ['', undefined],
  ])('suggests %s → %s', (country, rate) => {
    expect(suggestedWithholdingRate(country)).toBe(rate);
  });

  it('knows 16 countries', () => {
    expect(Object.keys(WITHHOLDING_TAX_RATES)).toHaveLength(16);
  });
});

describe('missingForVenue', () => {
  const complete = { venue_name: 'Atlas Arena', date: '2027-01-14', guaranteed: '5000', potential: '', currency: 'GBP', exchange_rate: 1 };
  it.each([
    ['a complete venue', complete, []],
    ['nothing typed yet', { ...complete, venue_name: ' ', date: '', guaranteed: '', currency: 'GBP' }, ['Venue Name', 'Date', 'a Guaranteed or Potential amount']],
    ['a foreign fee without a rate', { ...complete, currency: 'PLN', exchange_rate: 0 }, ['the exchange rate']],
    ['a potential fee only', { ...complete, guaranteed: '', potential: '200' }, []],
  ])('%s', (_, draft, missing) => {
    expect(missingForVenue(draft, 'GBP')).toEqual(missing);
  });
});
