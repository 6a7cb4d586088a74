import { describe, expect, it } from 'vitest';
import { Decimal } from '../../budget/money';
import { canConfirmAllocation, remainingToAllocate } from './allocationBalance';
import { MissingRateError, rateInAnswer, tourExpenseRecord, type TourExpenseFormValues } from './tourExpenseRecord';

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
