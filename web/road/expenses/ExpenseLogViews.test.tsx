import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ExpenseRecord } from '../../budget/model/records';
import { ExpenseLogCards, ExpenseLogTable, type ExpenseLogViewProps } from './ExpenseLogViews';

afterEach(cleanup);

const EXPENSES = [
  { id: 'e1', vendor: 'Pret', amount: 25.5, currency: 'GBP', original_amount: 30, original_currency: 'EUR', exchange_rate_to_gbp: 0.85, category: 'per_diems', payment_method: 'cash', expense_date: '2026-07-05', receipt_url: 'receipts/pret.jpg' },
  { id: 'e2', name: 'Old Taxi', amount: 12, currency: 'GBP', exchange_rate_to_gbp: 1, category: 'misc_expenses', payment_method: 'other', custom_payment_method: 'Venue tab', expense_date: '2026-07-06' },
] as unknown as ExpenseRecord[];

function props(canEdit: boolean): ExpenseLogViewProps {
  return { expenses: EXPENSES, canEdit, fundingSources: [], onSavePayers: vi.fn(async () => undefined), onView: vi.fn(), onEdit: vi.fn(), onDelete: vi.fn() };
}

const rowOf = (name: RegExp) => screen.getByRole('row', { name });
const cardOf = (name: string) => screen.getByRole('listitem', { name });

describe('the expense log as a table and as cards', () => {
  it.each([
    // The day as the cash log beside it shows days ("MMM d, yyyy").
    ['a foreign cash expense', /Pret/, 'Pret', ['Pret', 'Jul 5, 2026', 'per diems', 'cash', 'EUR 30.00', '@ 0.8500', '£25.50', 'View']],
    ['a GBP expense with a custom payment and no receipt', /Old Taxi/, 'Old Taxi', ['Old Taxi', 'Jul 6, 2026', 'misc expenses', 'Venue tab', '£12.00']],
  ])('%s shows the same fields in both', (_, rowName, cardName, texts) => {
    render(
      <>
        <ExpenseLogTable {...props(false)} />
        <ExpenseLogCards {...props(false)} />
      </>,
    );
    for (const text of texts) {
      expect(rowOf(rowName).textContent).toContain(text);
      expect(cardOf(cardName).textContent).toContain(text);
    }
  });

  it('keeps the table for wide screens and the cards for narrow ones', () => {
    render(
      <>
        <ExpenseLogTable {...props(false)} />
        <ExpenseLogCards {...props(false)} />
      </>,
    );
    expect(screen.getByTestId('expense-log').parentElement?.className).toMatch(/\bhidden\b.*\bmd:block\b/);
    expect(screen.getByTestId('expense-cards').className).toMatch(/\bmd:hidden\b/);
  });

  it.each([
    ['Edit expense', 'onEdit'],
    ['Delete expense', 'onDelete'],
    ['View', 'onView'],
  ] as const)('a card\'s "%s" acts on its own expense', (label, handler) => {
    const given = props(true);
    render(<ExpenseLogCards {...given} />);
    fireEvent.click(within(cardOf('Pret')).getByRole('button', { name: label }));
    expect(given[handler]).toHaveBeenCalledWith(EXPENSES[0]);
  });

  it('offers no edit controls to readers', () => {
    render(<ExpenseLogCards {...props(false)} />);
    expect(screen.queryByRole('button', { name: 'Edit expense' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Delete expense' })).toBeNull();
  });
});
