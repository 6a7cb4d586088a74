// @vitest-environment node
import { expect, it } from 'vitest';
import { receiptCount, receiptGroups, type GalleryExpense } from './receiptGroups';

it('groups receipts by category in key order, summing each currency as paid', () => {
  const expenses: GalleryExpense[] = [
    { id: 'a', category: 'per_diems', amount: 12.5, currency: 'GBP', receipt_url: 'r/a.jpg' },
    { id: 'b', category: 'per_diems', amount: 25.5, currency: 'EUR', amount_net: 30, receipt_url: 'r/b.jpg' },
    { id: 'c', category: 'per_diems', amount: 25.5, currency: 'GBP', original_amount: 30, original_currency: 'EUR', receipt_url: 'r/c.jpg' },
    { id: 'd', category: 'accommodation', amount: 80, currency: 'CAD', amount_net: 150, receipt_url: 'r/d.pdf' },
    { id: 'e', category: 'merch_stand', amount: 5, receipt_url: 'r/e.jpg' },
    { id: 'f', category: 'per_diems', amount: 99 },
  ];
  expect(receiptGroups(expenses).map(({ key, label, receipts, sums }) => [key, label, receipts.length, sums])).toEqual([
    ['accommodation', 'Accommodation', 1, ['C$150.00']],
    ['merch_stand', 'merch_stand', 1, ['£5.00']],
    ['per_diems', 'Per Diems', 3, ['£12.50', '€60.00']],
  ]);
});

it.each([[1, '1 receipt'], [2, '2 receipts'], [0, '0 receipts']])('%i → %s', (count, text) => expect(receiptCount(count)).toBe(text));
