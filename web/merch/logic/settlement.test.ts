// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { calcSettlement, tourCardProcessor, type SettlementSale } from './settlement';

const nightSales: SettlementSale[] = [
  { quantity: 2, unit_price: 25, currency: 'GBP', payment_method: 'card' },
  { quantity: 1, unit_price: 30, currency: 'GBP', payment_method: 'cash' },
  { quantity: 1, unit_price: 28, currency: 'EUR', payment_method: 'card' },
];
const texts = (map: Map<string, { toString(): string }>) => Object.fromEntries([...map].map(([k, v]) => [k, v.toString()]));
const lines = (list: Array<{ label: string; amount: { toString(): string }; currency: string }>) =>
  list.map((l) => [l.label, l.amount.toString(), l.currency]);

describe('calcSettlement', () => {
  it('settles a night with a venue cut, a seller and a card processor exactly', () => {
    const s = calcSettlement(
      nightSales,
      [{ structure: 'percentage', percentage: 10 }],
      [{ seller_name: 'Sam', flat_amount: 5, flat_currency: 'GBP', percentage: 2 }],
      tourCardProcessor({ card_processor_name: 'SumUp', card_processor_fee_percentage: 2 }),
    );
    expect(texts(s.grossByCurrency)).toEqual({ GBP: '80', EUR: '28' });
    expect(texts(s.cardGrossByCurrency)).toEqual({ GBP: '50', EUR: '28' });
    expect(texts(s.netByCurrency)).toEqual({ GBP: '64.4', EUR: '24.08' });
    expect(s.totalUnits.toString()).toBe('4');
    expect(lines(s.processorLines)).toEqual([
      ['SumUp (2% of GBP card sales)', '1', 'GBP'],
      ['SumUp (2% of EUR card sales)', '0.56', 'EUR'],
    ]);
    expect(lines(s.concessionLines)).toEqual([
      ['Venue cut (10% of GBP gross)', '8', 'GBP'],
      ['Venue cut (10% of EUR gross)', '2.8', 'EUR'],
    ]);
    expect(lines(s.feeLines)).toEqual([
      ['Sam (flat)', '5', 'GBP'],
      ['Sam (2% of GBP gross)', '1.6', 'GBP'],
      ['Sam (2% of EUR gross)', '0.56', 'EUR'],
    ]);
  });

  it.each([
    {
      name: 'a per-item cut in a currency without sales',
      concessions: [{ structure: 'per_item', per_item_amount: 1, per_item_currency: 'EUR' }],
      sales: [{ quantity: 4, unit_price: 25, currency: 'GBP', payment_method: 'card' }],
      concessionLines: [['Venue cut (per item × 4)', '4', 'EUR']],
      net: { GBP: '100', EUR: '-4' },
    },
    {
      name: 'a cut of 0 % and a flat cut of 0',
      concessions: [{ structure: 'percentage', percentage: 0 }, { structure: 'flat', flat_amount: 0 }],
      sales: nightSales,
      concessionLines: [],
      net: { GBP: '80', EUR: '28' },
    },
    {
      name: 'a flat cut without a currency and a percentage as entered',
      concessions: [{ structure: 'flat', flat_amount: 15 }, { structure: 'percentage', percentage: 12.5 }],
      sales: [{ quantity: 2, unit_price: 10 }],
      concessionLines: [['Venue cut (flat)', '15', 'GBP'], ['Venue cut (12.5% of GBP gross)', '2.5', 'GBP']],
      net: { GBP: '2.5' },
    },
    {
      name: 'an unknown structure',
      concessions: [{ structure: 'barter', percentage: 50 }],
      sales: [{ quantity: 'x', unit_price: 'y' }],
      concessionLines: [],
      net: { GBP: '0' },
    },
  ])('concessions: $name', ({ concessions, sales, concessionLines, net }) => {
    const s = calcSettlement(sales as SettlementSale[], concessions, [], null);
    expect(lines(s.concessionLines)).toEqual(concessionLines);
    expect(texts(s.netByCurrency)).toEqual(net);
  });

  it.each([
    [{ card_processor_name: 'SumUp', card_processor_fee_percentage: 0 }],
    [{ card_processor_name: 'SumUp', card_processor_fee_percentage: null }],
    [null],
  ])('no processor lines for %j', (tour) => {
    const s = calcSettlement(nightSales, [], [], tourCardProcessor(tour));
    expect(s.processorLines).toEqual([]);
    expect(s.processorDeductionsByCurrency.size).toBe(0);
  });

  it('names an unnamed processor and an unnamed seller', () => {
    const s = calcSettlement(nightSales.slice(0, 1), [], [{ flat_amount: 3 }], tourCardProcessor({ card_processor_fee_percentage: 1.69 }));
    expect(s.processorLines[0].label).toBe('Card processor (1.69% of GBP card sales)');
    expect(s.processorLines[0].amount.toString()).toBe('0.845');
    expect(s.feeLines[0].label).toBe('Seller (flat)');
  });

  it('lists currencies in the editors order whatever order the sales were entered in', () => {
    const entered: SettlementSale[] = [
      { quantity: 1, unit_price: 100, currency: 'EUR', payment_method: 'card' },
      { quantity: 1, unit_price: 5, currency: 'SEK', payment_method: 'card' },
      { quantity: 2, unit_price: 25, currency: 'GBP', payment_method: 'card' },
      { quantity: 1, unit_price: 9, currency: 'USD', payment_method: 'cash' },
    ];
    const processor = tourCardProcessor({ card_processor_fee_percentage: 2 });
    for (const sales of [entered, [...entered].reverse()]) {
      const s = calcSettlement(sales, [{ structure: 'flat', flat_amount: 10, flat_currency: 'CHF' }], [], processor);
      expect([...s.grossByCurrency.keys()]).toEqual(['GBP', 'EUR', 'USD', 'SEK']);
      expect([...s.cardGrossByCurrency.keys()]).toEqual(['GBP', 'EUR', 'SEK']);
      expect([...s.processorDeductionsByCurrency.keys()]).toEqual(['GBP', 'EUR', 'SEK']);
      expect([...s.netByCurrency.keys()]).toEqual(['GBP', 'EUR', 'USD', 'CHF', 'SEK']);
    }
  });
});
