// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { amountAsPaid } from '../expenses/amountAsPaid';
import { CASH_CURRENCIES } from './cashCurrencies';
import { cashBalanceText, cashOnHand, type CashIn, type CashOut } from './cashOnHand';

const shown = (balances: ReturnType<typeof cashOnHand>) =>
  Object.fromEntries([...balances].map(([currency, balance]) => [currency, cashBalanceText(currency, balance)]));

const income50Gbp: CashIn = { amount: 50, currency: 'GBP' };

describe('cashOnHand', () => {
  it.each<[string, { starting_cash?: number | null; budget_currency?: string | null }, CashIn[], CashOut[], Record<string, string>]>([
    ['a euro expense written by the road dashboard', { starting_cash: 200, budget_currency: 'EUR' }, [income50Gbp],
      [{ payment_method: 'cash', amount: 25.5, currency: 'GBP', original_amount: 30, original_currency: 'EUR' }], { EUR: '€170.00', GBP: '£50.00' }],
    ['the same expense written by the budget page', { starting_cash: 200, budget_currency: 'EUR' }, [income50Gbp],
      [{ payment_method: 'cash', amount: 25.5, currency: 'EUR', amount_net: 30 }], { EUR: '€170.00', GBP: '£50.00' }],
    ['paid currency with net and VAT beside it', { starting_cash: 200, budget_currency: 'EUR' }, [],
      [{ payment_method: 'cash', amount: 25.5, currency: 'EUR', amount_net: 25, vat_amount: 5, exchange_rate_to_gbp: 0.85 }], { EUR: '€170.00' }],
    ['paid currency with a rate only', { starting_cash: 200, budget_currency: 'EUR' }, [],
      [{ payment_method: 'cash', amount: 25.5, currency: 'EUR', exchange_rate_to_gbp: 0.85 }], { EUR: '€170.00' }],
    ['a GBP cash expense lowers the GBP balance', { starting_cash: 100 }, [],
      [{ payment_method: 'cash', amount: 12.5, currency: 'GBP' }], { GBP: '£87.50' }],
    ['card expenses leave the cash alone', { starting_cash: 100 }, [],
      [{ payment_method: 'credit_card', amount: 12.5, currency: 'GBP' }], { GBP: '£100.00' }],
    ['income in another currency is its own balance', { starting_cash: 0 }, [{ amount: 100, currency: 'USD' }], [], { USD: '$100.00' }],
    ['a balance within 0.001 of zero is dropped', { starting_cash: 0 }, [{ amount: 0.0005, currency: 'GBP' }], [], {}],
    ['nothing at all', {}, [], [], {}],
    ['a currency only guessed from an old rate leaves its GBP amount', { starting_cash: 100 }, [],
      [{ payment_method: 'cash', amount: 60, exchange_rate_to_gbp: 1.2 }], { GBP: '£40.00' }],
  ])('%s', (_name, tour, entries, expenses, expected) => {
    expect(shown(cashOnHand(tour, entries, expenses))).toEqual(expected);
  });
});

describe('amountAsPaid', () => {
  it.each<[string, Parameters<typeof amountAsPaid>[0], string, string, boolean]>([
    ['original fields win', { amount: 25.5, currency: 'GBP', original_amount: 30, original_currency: 'EUR' }, 'EUR', '30', true],
    ['net plus VAT in the paid currency', { amount: 85, currency: 'USD', amount_net: 80, vat_amount: 20 }, 'USD', '100', true],
    ['GBP ÷ rate in the paid currency', { amount: 85, currency: 'USD', exchange_rate_to_gbp: 0.85 }, 'USD', '100', true],
    ['original amount in the paid currency', { amount: 85, currency: 'usd', original_amount: 100 }, 'USD', '100', true],
    ['a paid currency without anything else: the GBP amount', { amount: 85, currency: 'USD' }, 'GBP', '85', true],
    ['GBP', { amount: 12.5, currency: 'GBP', exchange_rate_to_gbp: 1 }, 'GBP', '12.5', true],
    ['an old expense with a rate and no currency', { amount: 60, exchange_rate_to_gbp: 1.2 }, 'EUR', '50', false],
    ['nothing', {}, 'GBP', '0', true],
  ])('%s', (_name, expense, currency, amount, named) => {
    const paid = amountAsPaid(expense);
    expect([paid.currency, paid.amount.roundCents().toString(), paid.currencyNamed]).toEqual([currency, amount, named]);
  });
});

it('offers the 37 cash currencies in alphabetical order of their names as listed', () => {
  expect(CASH_CURRENCIES).toHaveLength(37);
  expect(new Set(CASH_CURRENCIES).size).toBe(37);
  expect(CASH_CURRENCIES.slice(0, 3)).toEqual(['ARS', 'AED', 'AUD']);
});
