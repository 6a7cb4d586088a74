// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { budgetLines, cashRollups } from '../logic/pushPlan';
import { calcSettlement } from '../logic/settlement';
import { pushMerch, pushToast, type PushStore } from './pushMerch';

const show = { id: 'date-1', venue_name: 'Roundhouse', date: '2027-05-01' };
const settlement = calcSettlement(
  [
    { quantity: 1, unit_price: 30, currency: 'GBP', payment_method: 'cash' },
    { quantity: 2, unit_price: 25, currency: 'GBP', payment_method: 'card' },
    { quantity: 1, unit_price: 100, currency: 'EUR', payment_method: 'card' },
  ],
  [{ structure: 'percentage', percentage: 10 }],
  [],
  null,
);

function memory(failOn: number | null = null) {
  const writes: Array<[string, string, Record<string, unknown>]> = [];
  let n = 0;
  const store: PushStore = {
    create: async (entity, record) => {
      if (failOn !== null && ++n === failOn) throw new Error('network down');
      writes.push(['create', entity, record]);
    },
    update: async (entity, id, changes) => void writes.push(['update', entity, { id, ...changes }]),
    newId: () => `id-${writes.length}-${n}`,
    now: () => '2027-05-02T00:00:00.000Z',
  };
  return { store, writes };
}

const input = (entries = [] as Array<{ id: string; description: string }>) => ({
  tourId: 'tour',
  show,
  scenarioId: 'scn',
  rollups: cashRollups(settlement, show, entries),
  lines: budgetLines(settlement, []),
  choices: {
    'concession:0': { target: 'new', name: 'Venue concessions', category: 'misc_expenses', payment: 'Deducted at source' },
    'concession:1': { target: 'new', name: 'venue concessions', category: 'misc_expenses', payment: 'Deducted at source' },
  },
  existingLineIds: ['line-venue'],
  rates: { EUR: 0.85 },
  today: '2027-05-01',
});

describe('pushing a night', () => {
  it('writes one cash line, the card incomes at the show-date rate and one shared new budget line', async () => {
    const { store, writes } = memory();
    expect(pushToast(await pushMerch(input(), store))).toBe('Pushed to Cash Tracker + Budget');
    const created = (entity: string) => writes.filter(([op, e]) => op === 'create' && e === entity).map(([, , r]) => r);
    expect(created('CashEntry').map((r) => [r.description, r.amount, r.currency])).toEqual([['Merch — Roundhouse, 1 May 2027 [merch:date-1:GBP]', 30, 'GBP']]);
    expect(created('Income').map((r) => [r.description, r.amount, r.amount_gbp, r.exchange_rate_to_gbp])).toEqual([
      ['Merch · Card revenue (GBP) · Roundhouse', 50, 50, 1],
      ['Merch · Card revenue (EUR) · Roundhouse', 100, 85, 0.85],
    ]);
    expect(created('BudgetLineItem')).toHaveLength(1);
    expect(created('Expense').map((r) => [r.amount, r.currency, r.payment_method, r.custom_payment_method])).toEqual([
      [8, 'GBP', 'other', 'Deducted at source'],
      [8.5, 'EUR', 'other', 'Deducted at source'],
    ]);
    expect(created('BudgetAllocation')).toHaveLength(2);
  });

  it('updates the earlier cash line in place', async () => {
    const { store, writes } = memory();
    await pushMerch(input([{ id: 'cash-1', description: 'Merch — Roundhouse [merch:date-1:GBP]' }]), store);
    expect(writes.filter(([, e]) => e === 'CashEntry').map(([op, , r]) => [op, r.id ?? null])).toEqual([['update', 'cash-1']]);
  });

  it('allocates expenses to an existing budget line without making a new one', async () => {
    const { store, writes } = memory();
    const existing = { target: 'line-venue', name: '', category: 'misc_expenses', payment: 'Deducted at source' };
    await pushMerch({ ...input(), choices: { 'concession:0': existing, 'concession:1': existing } }, store);
    const created = (entity: string) => writes.filter(([op, e]) => op === 'create' && e === entity).map(([, , r]) => r);
    expect(created('BudgetLineItem')).toEqual([]);
    expect(created('Expense').map((r) => r.category)).toEqual(['misc_expenses', 'misc_expenses']);
    expect(created('BudgetAllocation').map((r) => [r.budget_line_type, r.budget_line_id, r.allocated_amount])).toEqual([
      ['budget_line_item', 'line-venue', 8],
      ['budget_line_item', 'line-venue', 8.5],
    ]);
  });

  it.each([
    { failOn: 3, stamped: true, what: 'after the first income' },
    { failOn: 2, stamped: false, what: 'at the first income' },
  ])('a push failing $what is stamped exactly when a budget row exists', async ({ failOn, stamped }) => {
    const { store, writes } = memory(failOn);
    await expect(pushMerch(input(), store)).rejects.toThrow('network down');
    const stamps = writes.filter(([op, e]) => op === 'update' && e === 'TourvaneTourDate');
    expect(stamps.length > 0).toBe(stamped);
  });

  it.each([
    [{ rates: {} }, 'FX rate missing for EUR — can\'t push'],
    [
      { choices: { 'concession:0': { target: 'line-deleted-meanwhile', name: '', category: 'misc_expenses', payment: 'Cash' } } },
      'Pick an existing budget line for "Venue cut (10% of GBP gross)", or switch to a new line.',
    ],
    [{ choices: { 'concession:0': { target: 'new', name: ' ', category: 'misc_expenses', payment: 'Cash' } } }, 'Give "Venue cut (10% of GBP gross)" a budget line name, or switch to unallocated.'],
  ])('refuses before writing anything: %j', async (change, message) => {
    const { store, writes } = memory();
    await expect(pushMerch({ ...input(), ...change }, store)).rejects.toThrow(message);
    expect(writes).toEqual([]);
  });
});
