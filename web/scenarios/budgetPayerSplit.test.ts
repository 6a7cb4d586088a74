// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { Decimal } from '../budget/money';
import {
  aggregatePayerSplit,
  fundingExcludedFromCommission,
  fundingSourceStatus,
  normalizePayerAllocations,
  scaleAllocations,
  splitLineByPayer,
  validatePayerSplit,
} from './budgetPayerSplit';

const amounts = (parts: ReturnType<typeof normalizePayerAllocations>) => parts?.map((p) => [p.payer, p.amount.toString()]) ?? null;

describe('normalizePayerAllocations', () => {
  it.each([
    [null, null],
    ['', null],
    ['not json', null],
    [[], null],
    [{ payer: 'band' }, null],
    ['[{"payer":"funding","amount":"300"}]', [['funding', '300']]],
    [[{ amount: 5 }, { payer: 'promoter', amount: 0 }, { payer: 'promoter', amount: 'x' }], [['band', '5']]],
    [[{ payer: 'promoter', amount: -1 }], []],
  ])('%j → %j', (value, expected) => {
    expect(amounts(normalizePayerAllocations(value))).toEqual(expected);
  });
});

describe('splitLineByPayer', () => {
  const line = { payer_allocations: [{ payer: 'funding', funding_source_id: 'A', amount: 300 }, { payer: 'promoter', amount: 200 }] };
  it('gives the band the remainder and sums funding per source', () => {
    const split = splitLineByPayer(line, { budgetedAmount: 1000 });
    expect([split.bandAmount, split.fundingAmount, split.promoterAmount].map(String)).toEqual(['500', '300', '200']);
    expect(split.perSource.A.toString()).toBe('300');
    expect(split.isDefault).toBe(false);
  });

  it('a line without parts is the band\'s', () => {
    const split = splitLineByPayer({}, { budgetedAmount: '0.30' });
    expect(split.isDefault).toBe(true);
    expect(split.bandAmount.toString()).toBe('0.3');
  });

  it('scales the budgeted parts to the actual amount when the actual scope has none', () => {
    const split = splitLineByPayer(line, { scope: 'actual', budgetedAmount: 1000, actualAmount: 500 });
    expect([split.bandAmount, split.fundingAmount, split.promoterAmount].map(String)).toEqual(['250', '150', '100']);
  });

  it('leaves parts over the total as they are', () => {
    const split = splitLineByPayer({ payer_allocations: [{ payer: 'promoter', amount: 120 }] }, { budgetedAmount: 100 });
    expect([split.bandAmount.toString(), split.promoterAmount.toString()]).toEqual(['0', '120']);
  });
});

describe('the other helpers', () => {
  it('scales to the cent and refuses a zero total', () => {
    const parts = normalizePayerAllocations([{ payer: 'funding', amount: 100 }]);
    expect(scaleAllocations(parts, 3, 1)?.[0].amount.toString()).toBe('33.33');
    expect(scaleAllocations(parts, 0, 1)).toBeNull();
  });

  it('aggregates lines and excludes only the flagged sources from the commission base', () => {
    const lines = [
      { total_cost: 900 },
      { total_cost: 1000, payer_allocations: [{ payer: 'funding', funding_source_id: 'A', amount: 300 }, { payer: 'funding', funding_source_id: 'B', amount: 100 }] },
    ];
    const total = aggregatePayerSplit(lines, (l) => l.total_cost);
    expect([total.totalRunCost, total.bandCost, total.externallyFunded].map(String)).toEqual(['1900', '1500', '400']);
    const sources = [{ id: 'A', exclude_from_mgmt_comm: true }, { id: 'B', exclude_from_mgmt_comm: false }];
    expect(fundingExcludedFromCommission(sources, total.perSource).toString()).toBe('300');
  });

  it.each([
    [[{ payer: 'band', amount: 0.1 }, { payer: 'band', amount: 0.2 }], 0.3, null],
    [[{ payer: 'band', amount: 50 }], 60, { delta: '-10', over: false }],
    [[{ payer: 'band', amount: 70 }], 60, { delta: '10', over: true }],
  ])('validates %j against %s', (value, total, expected) => {
    const result = validatePayerSplit(value, total);
    expect(result && { delta: result.delta.toString(), over: result.over }).toEqual(expected);
  });

  it('reports a funding source\'s status', () => {
    const status = fundingSourceStatus({ amount_agreed_gbp: 300, amount_received_gbp: 350 }, Decimal.from('300.02'));
    expect([status.outstanding.toString(), status.overAllocated]).toEqual(['0', true]);
  });
});
