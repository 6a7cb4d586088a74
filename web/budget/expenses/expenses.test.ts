import { describe, expect, it, vi } from 'vitest';
import { Decimal } from '../money';
import type { CustomCategoryRecord } from '../model/records';
import type { ScenarioLines } from '../model/totals';
import { allocationGroups } from './allocationGroups';
import { EXPENSE_CURRENCIES } from './expenseCurrencies';
import { newLineForExpense, newLineName } from './expenseAllocations';
import { expenseRate, expenseSubmission, initialExpenseForm, latestTourRate, rateQuestion, withPrefill, type ExpenseForm } from './expenseForm';

const form = (changes: Partial<ExpenseForm>): ExpenseForm => ({ ...initialExpenseForm('2026-05-01'), description: 'Dinner', ...changes });

describe('the currency list', () => {
  it('holds the 155 codes in code order with their frozen labels', () => {
    expect(EXPENSE_CURRENCIES).toHaveLength(155);
    const codes = EXPENSE_CURRENCIES.map((c) => c.code);
    expect([...codes].sort()).toEqual(codes);
    const label = (code: string) => EXPENSE_CURRENCIES.filter((c) => c.code === code).map((c) => `${c.code} (${c.symbol}) - ${c.name}`)[0];
    expect([label('GBP'), label('EUR'), label('USD')]).toEqual(['GBP (£) - British Pound', 'EUR (€) - Euro', 'USD ($) - US Dollar']);
  });
});

describe('expenseSubmission', () => {
  it.each([
    ['net + VAT at the rate', { currency: 'EUR', netAmount: '100', vatAmount: '20' }, '0.85', { amount: 102, amount_net: 100, vat_amount: 20, currency: 'EUR', exchange_rate_to_gbp: 0.85 }],
    ['the bank figure wins', { currency: 'EUR', netAmount: '100', vatAmount: '20', actualGbp: '101.50' }, '0.85', { amount: 101.5 }],
    ['a bank figure of 0 is no figure', { currency: 'EUR', netAmount: '100', actualGbp: '0' }, '0.85', { amount: 85, vat_amount: null }],
    ['a bank figure left from a foreign currency is ignored in GBP', { currency: 'GBP', netAmount: '12.5', actualGbp: '99' }, '1', { amount: 12.5 }],
    ['rounded to the cent', { currency: 'CZK', netAmount: '333', vatAmount: '0' }, '0.0345', { amount: 11.49, vat_amount: null }],
    ['unreadable amounts count 0', { netAmount: 'abc' }, '1', { amount: 0, amount_net: null }],
    ['the merchant stands in for no description', { description: ' ', name: 'Pret' }, '1', { description: 'Pret', vendor: 'Pret' }],
    ['a custom method only for other', { paymentMethod: 'other', customPaymentMethod: ' Venmo ' }, '1', { payment_method: 'other', custom_payment_method: 'Venmo' }],
    ['no custom method otherwise', { paymentMethod: 'debit_card', customPaymentMethod: 'Venmo' }, '1', { payment_method: 'debit_card', custom_payment_method: null }],
  ])('%s', (_, changes, rate, expected) => {
    expect(expenseSubmission(form(changes), Decimal.from(rate), null).expense).toMatchObject(expected);
  });

  it.each([
    ['a new line with an amount', { createNewLine: true, category: 'misc_expenses', allocationAmount: '50' }, { newLineCategory: 'misc_expenses', allocationAmount: 50 }],
    ['a new line for the full amount', { createNewLine: true, allocationAmount: '' }, { newLineCategory: 'misc_expenses', allocationAmount: null }],
    ['allocation afterwards', { allocateAfterSave: true }, { newLineCategory: null, allocateAfterSave: true, allocationAmount: null }],
  ])('%s', (_, changes, expected) => {
    expect(expenseSubmission(form(changes), Decimal.from(1), 's1')).toMatchObject({ ...expected, scenarioId: 's1' });
  });
});

describe('the form', () => {
  it('opens paying cash, in GBP, for misc expenses today', () => {
    expect(initialExpenseForm('2026-05-01')).toMatchObject({ date: '2026-05-01', paymentMethod: 'cash', currency: 'GBP', category: 'misc_expenses', netAmount: '' });
  });
  it('a stored foreign expense opens with its paid figures', () => {
    const stored = { id: 'e1', expense_date: '2026-04-02', vendor: 'Bar', amount: 85, amount_net: 90, vat_amount: 10, currency: 'EUR', payment_method: 'credit_card' };
    expect(initialExpenseForm('2026-05-01', stored)).toMatchObject({ id: 'e1', date: '2026-04-02', name: 'Bar', netAmount: '90', vatAmount: '10', currency: 'EUR', paymentMethod: 'credit_card' });
  });
  it('a reading fills the prefill fields and keeps the choices', () => {
    const prefill = { date: '2025-06-08', name: 'Taxi Co', category: 'airfares_ground_transport', paymentMethod: 'credit_card', netAmount: '40', vatAmount: '8', currency: 'EUR', description: 'Taxi', receiptUrl: 'u' };
    expect(withPrefill(form({ allocateAfterSave: true }), prefill)).toMatchObject({ ...prefill, allocateAfterSave: true });
  });
});

describe('expenseRate', () => {
  const known = (rate: number | Error) => vi.fn(async () => { if (rate instanceof Error) throw rate; return rate; });
  it.each([
    ['GBP needs no rate', 'GBP', known(new Error('never asked')), null, '1', false],
    ['a known rate', 'EUR', known(0.85), null, '0.85', false],
    ['no known rate: the typed answer', 'EUR', known(new Error('No exchange rate known')), ' 0.86 ', '0.86', true],
    ['no known rate, dismissed: nothing', 'EUR', known(new Error('No exchange rate known')), null, null, true],
    ['no known rate, unreadable: nothing', 'EUR', known(new Error('No exchange rate known')), 'abc', null, true],
    ['no known rate, zero: nothing', 'EUR', known(new Error('No exchange rate known')), '0', null, true],
  ])('%s', async (_, currency, knownRate, answer, expected, asked) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const ask = vi.fn(async () => answer);
    const rate = await expenseRate(currency, knownRate, ask);
    expect(rate?.toString() ?? null).toBe(expected);
    expect(ask.mock.calls).toEqual(asked ? [[rateQuestion(currency)]] : []);
    warn.mockRestore();
  });

  it.each([
    ['the tour paid in złoty before', Decimal.from('0.19'), 'Could not fetch exchange rate. Please enter PLN to GBP rate (this tour last used 1 PLN = 0.19 GBP, filled in below):', '0.19'],
    ['the tour never paid in złoty', null, 'Could not fetch exchange rate. Please enter PLN to GBP rate (how many GBP one PLN is worth):', ''],
  ])('asked when %s: the tour\'s own rate is filled in, and no example figure is shown', async (_, own, text, initial) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const ask = vi.fn(async (question: { text: string; initial: string }) => question.initial || '0.2');
    const rate = await expenseRate('PLN', known(new Error('No exchange rate known')), ask, async () => own);
    expect(ask.mock.calls).toEqual([[{ text, initial }]]);
    expect(ask.mock.calls[0][0].text).not.toMatch(/e\.g\.|0\.85/);
    expect(rate?.toString()).toBe(own ? '0.19' : '0.2');
    warn.mockRestore();
  });
});

describe('the tour\'s own rate for a currency', () => {
  const expenses = [
    { expense_date: '2026-12-10', amount: 9.5, currency: 'GBP', original_amount: 50, original_currency: 'PLN', exchange_rate_to_gbp: 0.19 },
    { expense_date: '2026-12-01', amount: 9, currency: 'GBP', original_amount: 50, original_currency: 'PLN', exchange_rate_to_gbp: 0.18 },
    { expense_date: '2026-12-12', amount: 85, currency: 'EUR', amount_net: 100, exchange_rate_to_gbp: 0.85 },
    { expense_date: '2026-12-13', amount: 12, currency: 'GBP' },
  ];
  it.each([
    ['the newest złoty expense (road form)', 'PLN', '0.19'],
    ['a euro expense kept in the budget form', 'EUR', '0.85'],
    ['none for a currency never paid in', 'CZK', null],
  ])('%s', (_, currency, rate) => {
    expect(latestTourRate(currency, expenses)?.toString() ?? null).toBe(rate);
  });
});

describe('a new line from an expense', () => {
  it.each([
    ['accommodation', 'AccommodationLineItem', 'accommodation', { hotel_name: 'Taxi', location: '', number_of_rooms: 1, rate_per_room: 101.5 }],
    ['bus_expenses', 'BusExpenseLineItem', 'bus_expense', { expense_type: 'other', description: 'Taxi' }],
    ['salaries', 'SalaryLineItem', 'salary', { crew_name: 'Taxi', role: 'Other', daily_rate: 101.5, number_of_days: 1 }],
    ['misc_expenses', 'BudgetLineItem', 'budget_line_item', { category: 'misc_expenses', description: 'Taxi', quantity: 1, unit_cost: 101.5 }],
    ['custom_merch_stand', 'BudgetLineItem', 'budget_line_item', { category: 'custom_merch_stand', description: 'Taxi' }],
  ])('%s', (category, entity, lineType, fields) => {
    const plan = newLineForExpense(category, 'Taxi', 101.5, 't1', 's1');
    expect(plan).toMatchObject({ entity, lineType, record: { ...fields, tour_id: 't1', scenario_id: 's1', total_cost: 101.5, notes: 'Auto-created from expense: Taxi' } });
  });
  it.each([
    [{ description: ' Taxi ', vendor: 'Uber' }, 'Taxi'],
    [{ description: '', vendor: 'Uber' }, 'Uber'],
    [{ name: 'Old name' }, 'Old name'],
    [{}, 'New Budget Line'],
  ])('named %j → %s', (expense, name) => {
    expect(newLineName(expense)).toBe(name);
  });
});

describe('allocationGroups', () => {
  it('groups the lines in tab order, leaving empty groups out', () => {
    const groups = allocationGroups(
      ({
        salaries: [{ id: 's', crew_name: '', role: 'FOH', total_cost: 900 }],
        accommodations: [{ id: 'a', date: '2026-06-02', hotel_name: '', location: 'Leeds', total_cost: 240 }],
        busExpenses: [],
        budgetItems: [
          { id: 'm', category: 'misc_expenses', description: 'Taxi', total_cost: 101.5 },
          { id: 'c', category: 'custom_merch', description: '', total_cost: 5 },
        ],
      }) as unknown as ScenarioLines,
      [{ id: 'cc', key: 'custom_merch', label: 'Merch Stand' }] as CustomCategoryRecord[],
    );
    expect(groups.map((g) => [g.label, g.lines.map((l) => [l.lineType, l.title, l.detail])])).toEqual([
      ['Salaries', [['salary', 'Untitled', 'FOH']]],
      ['Accommodation', [['accommodation', 'Tue, Jun 2, 2026', 'Leeds']]],
      ['Misc Expenses', [['budget_line_item', 'Taxi', '']]],
      ['Merch Stand', [['budget_line_item', 'Merch Stand', '']]],
    ]);
  });
});
