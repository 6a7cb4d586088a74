// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ScenarioLines } from '../budget/model/totals';
import { reimbursementTotals, reimbursementsOf, withReimbursementFlipped } from './reimbursements';

const parts = [
  { payer: 'band', amount: 500 },
  { payer: 'funding', funding_source_id: 'grant', amount: 300, paid_upfront_by: 'band', note: 'kept' },
  { payer: 'promoter', amount: 200, paid_upfront_by: 'band', reimbursement_paid: true },
  { payer: 'promoter', amount: 50, paid_upfront_by: 'promoter' },
  { payer: 'funding', funding_source_id: 'gone', amount: 25, paid_upfront_by: 'band' },
];
const lines = {
  salaries: [{ id: 's', crew_name: 'Sam', role: 'FOH', payer_allocations: JSON.stringify(parts.slice(0, 2)) }],
  accommodations: [{ id: 'a', date: '2025-06-01', payer_allocations: parts.slice(2, 3) }],
  busExpenses: [],
  budgetItems: [{ id: 'b', category: 'misc_expenses', payer_allocations: parts.slice(3) }],
} as unknown as ScenarioLines;

describe('reimbursements due to the band', () => {
  it('lists the parts others cover that the band paid upfront', () => {
    const entries = reimbursementsOf(lines, [{ id: 'grant', name: 'Arts grant' }]);
    expect(entries.map((e) => [e.description, e.payer, e.sourceName, e.amount.toString(), e.paid])).toEqual([
      ['Sam (FOH)', 'Funding', 'Arts grant', '300', false],
      ['Accommodation — 2025-06-01', 'Promoter', null, '200', true],
      ['misc_expenses', 'Funding', '(deleted source)', '25', false],
    ]);
    const totals = reimbursementTotals(entries);
    expect([totals.due.toString(), totals.paid.toString()]).toEqual(['325', '200']);
  });

  it.each([
    ['marks a due part paid, the others untouched', 1, true],
    ['and back again', 2, false],
  ])('%s', (_label, index, expected) => {
    const flipped = withReimbursementFlipped(parts, index);
    expect(flipped[index].reimbursement_paid).toBe(expected);
    expect(flipped.filter((_, i) => i !== index)).toEqual(parts.filter((_, i) => i !== index));
    expect(flipped[1]).toMatchObject({ note: 'kept' });
  });
});
