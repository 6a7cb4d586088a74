// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ScenarioLines } from '../budget/model/totals';
import { allocatedToSource, clearedMessage, linesNamingSource, removalMessage, withoutSource } from './fundingSourceRules';
import { newPayerRow, rowsOfAllocations, savedSplit, splitButtonText, splitFooter, splitRemainder, type PayerRow } from './payerSplitRows';

const row = (payer: string, amount: string, extra: Partial<PayerRow> = {}): PayerRow => ({ payer, funding_source_id: '', amount, paid_upfront_by: '', paid_upfront_by_name: '', ...extra });

describe('the "Paid by" button', () => {
  it.each([
    [null, 1000, 'Band', false],
    ['not json', 1000, 'Band', false],
    [[{ payer: 'funding', funding_source_id: 'A', amount: 300 }, { payer: 'promoter', amount: 200 }], 1000, 'Band £500.00 · Funded £300.00 · Promoter £200.00', true],
    [[{ payer: 'band', amount: 600 }], 600, 'Band £600.00', false],
    [[{ payer: 'promoter', amount: 1000 }], 1000, 'Promoter £1,000.00', true],
  ])('%j of %s → %s', (value, total, text, marked) => {
    expect(splitButtonText(value, total)).toEqual({ text, marked });
  });
});

describe('the rows', () => {
  it('a stored split opens as rows', () => {
    expect(rowsOfAllocations('[{"payer":"funding","funding_source_id":"A","amount":300,"paid_upfront_by":"band"}]')).toEqual([
      { payer: 'funding', funding_source_id: 'A', amount: '300', paid_upfront_by: 'band', paid_upfront_by_name: '' },
    ]);
  });
  it.each([
    [[], '1000.00'],
    [[row('funding', '300')], '700.00'],
    [[row('band', '999.999')], '0.00'],
    [[row('band', '1200')], '0.00'],
  ])('remainder after %j', (rows, expected) => {
    expect(splitRemainder(1000, rows).toFixed(2)).toBe(expected);
    expect(newPayerRow('funding', 1000, rows, 'A')).toMatchObject({ payer: 'funding', funding_source_id: 'A', amount: expected });
  });
  it.each([
    [[row('band', '600')], { allocated: 'Allocated: £600.00 / £1,000.00', mismatch: 'Under by £400.00' }],
    [[row('band', '700'), row('promoter', '400')], { allocated: 'Allocated: £1,100.00 / £1,000.00', mismatch: 'Over by £100.00' }],
    [[row('band', '500'), row('funding', '500')], { allocated: 'Allocated: £1,000.00 / £1,000.00', mismatch: null }],
    [[row('band', '999.996')], { allocated: 'Allocated: £1,000.00 / £1,000.00', mismatch: null }],
    [[row('band', '999.995')], { allocated: 'Allocated: £1,000.00 / £1,000.00', mismatch: 'Under by £0.01' }],
  ])('footer of %j', (rows, expected) => {
    expect(splitFooter(rows, 1000)).toEqual(expected);
  });
});

describe('savedSplit', () => {
  it.each([
    ['no rows', [], null],
    ['the band alone paying all', [row('band', '1000')], null],
    ['the band alone paying part', [row('band', '600')], [{ payer: 'band', amount: 600 }]],
    ['rows of 0 dropped', [row('promoter', '0'), row('band', '1000')], null],
    ['a source only on funding rows, a name only with a paid-upfront value',
      [row('funding', '300', { funding_source_id: 'A', paid_upfront_by: 'individual', paid_upfront_by_name: ' Sam ' }), row('promoter', '200', { funding_source_id: 'A', paid_upfront_by_name: 'x' }), row('band', '500')],
      [{ payer: 'funding', funding_source_id: 'A', amount: 300, paid_upfront_by: 'individual', paid_upfront_by_name: 'Sam' }, { payer: 'promoter', amount: 200 }, { payer: 'band', amount: 500 }]],
  ])('%s', (_, rows, expected) => {
    expect(savedSplit(rows, 1000, null)).toEqual(expected);
  });

  const stored = [
    { payer: 'funding', funding_source_id: 'A', amount: 300, paid_upfront_by: 'band', reimbursement_paid: true },
    { payer: 'promoter', amount: 200, paid_upfront_by: 'band', reimbursement_paid: true },
  ];
  it.each([
    ['an amount changed keeps the marks', [row('funding', '350', { funding_source_id: 'A', paid_upfront_by: 'band' }), row('promoter', '200', { paid_upfront_by: 'band' })], [true, true]],
    ['another source loses its mark', [row('funding', '300', { funding_source_id: 'B', paid_upfront_by: 'band' }), row('promoter', '200', { paid_upfront_by: 'band' })], [false, true]],
    ['no longer paid upfront by the band loses its mark', [row('funding', '300', { funding_source_id: 'A', paid_upfront_by: 'band' }), row('promoter', '200', { paid_upfront_by: 'promoter' })], [true, false]],
    ['one mark serves one part', [row('promoter', '100', { paid_upfront_by: 'band' }), row('promoter', '100', { paid_upfront_by: 'band' })], [true, false]],
  ])('%s', (_, rows, marks) => {
    expect(savedSplit(rows, 1000, JSON.stringify(stored))?.map((p) => p.reimbursement_paid === true)).toEqual(marks);
  });
});

describe('funding sources', () => {
  const split = (source: string, amount: number) => [{ payer: 'funding', funding_source_id: source, amount }, { payer: 'band', amount: 10 }];
  const lines = {
    salaries: [{ id: 's1', crew_name: 'Sam', payer_allocations: split('A', 100) }],
    accommodations: [{ id: 'a1', location: '', payer_allocations: JSON.stringify([{ payer: 'funding', funding_source_id: 'A', amount: 50 }]) }],
    busExpenses: [{ id: 'b1', expense_type: 'fuel', payer_allocations: split('B', 70) }],
    budgetItems: [
      { id: 'i1', description: '', category: 'misc_expenses', payer_allocations: split('A', 25) },
      { id: 'i2', description: 'Hire', payer_allocations: split('A', 5) },
      { id: 'i3', description: 'Band only', payer_allocations: null },
    ],
  } as unknown as ScenarioLines;

  it('adds the funding parts naming the source over lines and expenses', () => {
    expect(allocatedToSource('A', lines, [{ payer_allocations: split('A', 1000.5) }]).toString()).toBe('1180.5');
    expect(allocatedToSource('C', lines, []).toString()).toBe('0');
  });

  it('names the lines and asks before clearing them', () => {
    const named = linesNamingSource(lines, 'A');
    expect(named.map((l) => [l.entity, l.description])).toEqual([
      ['SalaryLineItem', 'Sam'],
      ['AccommodationLineItem', 'Accommodation'],
      ['BudgetLineItem', 'misc_expenses'],
      ['BudgetLineItem', 'Hire'],
    ]);
    expect(removalMessage('ZADE', named)).toBe(
      '"ZADE" is attached to 4 lines (Sam, Accommodation, misc_expenses + 1 more). Removing the source will also clear its allocations from those lines so the Band Cost figures stay consistent. Continue?',
    );
    expect(clearedMessage(3)).toBe('Cleared allocations from 3 lines');
    expect(clearedMessage(1)).toBe('Cleared allocations from 1 line');
  });

  it.each([
    [split('A', 100), [{ payer: 'band', amount: 10 }]],
    [JSON.stringify([{ payer: 'funding', funding_source_id: 'A', amount: 50 }]), null],
    [split('B', 70), split('B', 70)],
  ])('clearing A from %j', (stored, expected) => {
    expect(withoutSource(stored, 'A')).toEqual(expected);
  });
});
