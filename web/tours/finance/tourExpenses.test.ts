// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { Decimal } from '../../budget/money';
import { canConfirmAllocation, remainingToAllocate } from './allocationBalance';
import { salaryCrewChoices } from './salaryCrew';
import { MissingRateError, rateInAnswer, rateQuestion, tourExpenseFormOf, tourExpenseRecord, tourExpenseToSave, tourExpenseTotal, type TourExpenseFormValues } from './tourExpenseRecord';
import type { SalaryLine } from '../../budget/model/records';

const form: TourExpenseFormValues = {
  date: '2026-07-05', paymentMethod: 'credit_card', customPaymentMethod: '', category: 'misc_expenses', description: 'Taxi',
  netAmount: '100', vatAmount: '', currency: 'EUR', location: 'Berlin', receiptUrl: '',
};

describe('the tour expense form', () => {
  it('100 EUR at the assistant\'s 0.85 is stored as £85 in EUR, dated in both fields', () => {
    expect(tourExpenseRecord('t1', form, rateInAnswer('0.85'))).toMatchObject({
      amount: 85, currency: 'EUR', exchange_rate_to_gbp: 0.85, amount_net: 100, vat_amount: 0, date: '2026-07-05', expense_date: '2026-07-05', location: 'Berlin',
    });
  });

  it.each([['The rate is about 0.85 today', '0.85'], ['0,85', null], ['no idea', null], ['', null], [0.9, '0.9']])('answer %j gives rate %s', (answer, rate) => {
    expect(rateInAnswer(answer)?.toString() ?? null).toBe(rate);
  });

  it('an answer without a number saves nothing', () => {
    expect(() => tourExpenseRecord('t1', form, rateInAnswer('no idea'))).toThrow(MissingRateError);
  });

  it.each<[string, unknown]>([
    ['plain text', '0.85'],
    ['the function\'s {text}', { text: '0.85' }],
    ['a {content} answer', { content: 'Rate: 0.85' }],
  ])('saving asks the assistant once and takes the rate from %s', async (_name, answer) => {
    const asked: string[] = [];
    const record = await tourExpenseToSave('t1', form, async (prompt) => (asked.push(prompt), answer));
    expect(asked).toEqual([rateQuestion('EUR')]);
    expect(asked[0]).toBe('What is the current exchange rate from EUR to GBP as shown on Google? Return ONLY a number with no additional text.');
    expect(record).toMatchObject({ amount: 85, currency: 'EUR', exchange_rate_to_gbp: 0.85 });
  });

  it('an answer without a number refuses the save instead of storing £0', async () => {
    await expect(tourExpenseToSave('t1', { ...form, vatAmount: '20' }, async () => ({ text: 'I cannot browse the web.' }))).rejects.toThrow(MissingRateError);
  });

  it('a GBP expense is saved without asking', async () => {
    const record = await tourExpenseToSave('t1', { ...form, currency: 'GBP', netAmount: '12.5' }, () => Promise.reject(new Error('not asked')));
    expect(record).toMatchObject({ amount: 12.5, exchange_rate_to_gbp: 1, currency: 'GBP' });
  });

  it.each<[string, Partial<TourExpenseFormValues>, string]>([
    ['net only', { netAmount: '100', vatAmount: '' }, '100'],
    ['net and VAT', { netAmount: '10.10', vatAmount: '2.02' }, '12.12'],
    ['VAT typed as 0', { netAmount: '5', vatAmount: '0' }, '5'],
    ['nothing yet', { netAmount: '', vatAmount: '' }, '0'],
  ])('total of %s', (_name, change, total) => {
    expect(tourExpenseTotal({ ...form, ...change }).toString()).toBe(total);
  });

  it.each<[string, Record<string, unknown>, Partial<TourExpenseFormValues>]>([
    ['a road expense, dated only by expense_date', { expense_date: '2026-07-06', amount_net: 30, vat_amount: 0, currency: 'EUR' }, { date: '2026-07-06', vatAmount: '', currency: 'EUR', paymentMethod: 'credit_card' }],
    ['an older one dated by date, with VAT', { date: '2026-07-01', amount_net: 10, vat_amount: 2, payment_method: 'other', custom_payment_method: 'Trade' }, { date: '2026-07-01', vatAmount: '2', currency: 'GBP', customPaymentMethod: 'Trade' }],
    ['a road expense paid in euros', { expense_date: '2026-07-06', amount: 25.5, currency: 'GBP', original_amount: 30, original_currency: 'EUR' }, { netAmount: '30', currency: 'EUR' }],
    ['a GBP expense without its net', { amount: 12, currency: 'GBP' }, { netAmount: '12', currency: 'GBP' }],
    ['a euro expense without its net (its £ amount is no euro figure)', { amount: 85, currency: 'EUR' }, { netAmount: '', currency: 'EUR' }],
    ['one without a day', { category: 'salaries', description: 'Sam - FOH' }, { date: '2026-07-09', category: 'salaries', description: 'Sam - FOH', netAmount: '', currency: 'GBP' }],
  ])('editing loads %s', (_name, expense, expected) => {
    expect(tourExpenseFormOf(expense, '2026-07-09')).toMatchObject(expected);
  });

  it('offers the salary lines by their order, each with its budget and days', () => {
    const lines = [
      { id: 's2', order: 2, crew_name: 'Jo', role: '', total_cost: 900, number_of_show_days: 3, number_of_travel_days: 0 },
      { id: 's1', order: 1, crew_name: 'Sam', role: 'FOH', total_cost: 1250.5, number_of_show_days: 4.5, number_of_travel_days: 1 },
    ] as SalaryLine[];
    expect(salaryCrewChoices(lines).map(({ label, total, days }) => [label, total, days])).toEqual([
      ['Sam - FOH', '£1,250.50', '4.5 show + 1 travel days'],
      ['Jo', '£900.00', '3 show + 0 travel days'],
    ]);
  });

  it('GBP needs no rate; VAT counts when given', () => {
    expect(tourExpenseRecord('t1', { ...form, currency: 'GBP', vatAmount: '20' }, null)).toMatchObject({ amount: 120, exchange_rate_to_gbp: 1, vat_amount: 20 });
  });
});

describe('allocating an expense over budget lines', () => {
  it.each<[string, string[], string, boolean]>([
    ['£10.10 + £20.20 of £30.30', ['10.10', '20.20'], '0', true],
    ['£10.10 of £30.30', ['10.10'], '20.2', false],
    ['nothing allocated yet', [], '30.3', false],
    ['too much', ['31'], '-0.7', false],
  ])('%s', (_name, parts, remaining, confirm) => {
    expect(remainingToAllocate(30.3, parts).toString()).toBe(remaining);
    expect(canConfirmAllocation(30.3, parts)).toBe(confirm);
  });
  it('float sums that miss by a hair still confirm', () => {
    expect(canConfirmAllocation(0.3, [0.1, 0.2])).toBe(true);
    expect(Decimal.from(0.1).add(0.2).toString()).toBe('0.3');
  });
});
