// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { budgetLines, cashRollups, existingBudgetLines, gbpValue, pushNoteMarker, pushScenario, sellerPaymentExpense, withoutPushMarkers } from './pushPlan';
import { calcSettlement } from './settlement';

const show = { id: 'date-1', venue_name: 'Roundhouse', date: '2027-05-01' };
const night = calcSettlement(
  [
    { quantity: 1, unit_price: 30, currency: 'GBP', payment_method: 'cash' },
    { quantity: 2, unit_price: 25, currency: 'GBP', payment_method: 'card' },
    { quantity: 1, unit_price: 100, currency: 'EUR', payment_method: 'card' },
  ],
  [{ structure: 'percentage', percentage: 10 }],
  [{ seller_name: 'Sam', flat_amount: 40, flat_currency: 'GBP' }, { seller_name: 'Alex', flat_amount: 20 }],
  null,
);

describe('push plan', () => {
  it('rolls cash takings up per currency and finds the earlier line by its marker', () => {
    const earlier = { id: 'cash-1', description: 'Merch — Roundhouse, 1 May 2027 [merch:date-1:GBP]' };
    const rollups = cashRollups(night, show, [{ id: 'other', description: 'Float' }, earlier]);
    expect(rollups.map((r) => [r.currency, r.amount.toString(), r.existing?.id ?? null])).toEqual([['GBP', '30', 'cash-1']]);
    expect(cashRollups(night, show, [])[0].existing).toBeNull();
  });

  it('offers the budget lines with their ticks; a paid seller starts unticked', () => {
    const lines = budgetLines(night, [{ receipt_type: 'seller_payment', recipient_name: ' sam ' }, { receipt_type: 'customer_sale', recipient_name: 'Alex' }]);
    expect(lines.map((l) => [l.label, l.amount.toString(), l.currency, l.ticked, l.hint ?? ''])).toEqual([
      ['Card revenue (GBP)', '50', 'GBP', true, ''],
      ['Card revenue (EUR)', '100', 'EUR', true, ''],
      ['Cash revenue (GBP)', '30', 'GBP', false, ''],
      ['Venue cut (10% of GBP gross)', '8', 'GBP', true, ''],
      ['Venue cut (10% of EUR gross)', '10', 'EUR', true, ''],
      ['Sam (flat)', '40', 'GBP', false, 'Already in Budget via a cash receipt'],
      ['Alex (flat)', '20', 'GBP', true, ''],
    ]);
  });

  it.each([
    [100, 'EUR', 0.85, '85'],
    [50, 'GBP', null, '50'],
    [100, 'EUR', null, null],
  ])('%i %s at %j is £%j', (amount, currency, rate, gbp) => {
    expect(gbpValue(amount, currency, rate)?.toString() ?? null).toBe(gbp);
  });

  it('marks pushed notes with the venue and the date', () => {
    expect(pushNoteMarker(show)).toBe('[merch:Roundhouse:2027-05-01]');
    expect(pushNoteMarker({ date: '2027-05-02' })).toBe('[merch:show:2027-05-02]');
  });

  it.each([
    { currency: 'GBP', rate: null, amount: 40, booked: 40, rateStored: 1 },
    { currency: 'EUR', rate: 0.85, amount: 100, booked: 85, rateStored: 0.85 },
  ])('a seller payment of $amount $currency books £$booked', ({ currency, rate, amount, booked, rateStored }) => {
    const expense = sellerPaymentExpense({ tourId: 't', receiptId: 'r', sellerName: 'Sam', venueName: 'Roundhouse', amount, currency, rate, date: '2027-05-01' });
    expect(expense).toMatchObject({
      description: 'Merch seller cash — Sam · Roundhouse',
      category: 'salaries',
      payment_method: 'cash',
      amount: booked,
      currency,
      exchange_rate_to_gbp: rateStored,
      notes: 'From Merch cash receipt (id: r)',
    });
  });

  it('books no seller payment in another currency without a rate', () => {
    expect(() =>
      sellerPaymentExpense({ tourId: 't', receiptId: 'r', sellerName: 'Sam', venueName: null, amount: 100, currency: 'EUR', rate: null, date: '2027-05-01' }),
    ).toThrow('No exchange rate for EUR');
  });

  it.each([
    [[{ id: 'a' }, { id: 'b', is_default: true }], 'b'],
    [[{ id: 'a' }, { id: 'b' }], 'a'],
    [[], null],
  ])('of scenarios %j the push writes into %s', (scenarios, id) => {
    expect(pushScenario(scenarios)?.id ?? null).toBe(id);
  });

  it("offers the scenario's budget lines and those without a scenario, unnamed ones as (unnamed)", () => {
    const lines = [
      { id: 'mine', scenario_id: 'scn', description: 'Venue concessions' },
      { id: 'loose', scenario_id: null, description: '' },
      { id: 'other', scenario_id: 'plan-b', description: 'Elsewhere' },
    ];
    expect(existingBudgetLines(lines, 'scn')).toEqual([
      { id: 'mine', label: 'Venue concessions' },
      { id: 'loose', label: '(unnamed)' },
    ]);
  });
});

describe('withoutPushMarkers', () => {
  it.each([
    ['Merch — Leadmill, 2 Sep 2026 [merch:e25efdd7-1c:GBP]', 'Merch — Leadmill, 2 Sep 2026'],
    ['Merch — 東京 [merch:d1:JPY] extra', 'Merch — 東京 extra'],
    ['Float top-up', 'Float top-up'],
    [null, ''],
  ])('%j reads %j', (text, shown) => {
    expect(withoutPushMarkers(text)).toBe(shown);
  });
});
