// Cash on hand per currency: the starting cash in the budget currency, plus cash that came in, less what was
// paid in cash, each in the currency it changed hands in.
import { Decimal, parseDecimal } from '../../budget/money';
import { amountAsPaid, type PaidFields } from '../expenses/amountAsPaid';

export interface CashIn {
  amount?: number | string | null;
  currency?: string | null;
}

export interface CashOut extends PaidFields {
  payment_method?: string | null;
}

export interface CashTour {
  starting_cash?: number | string | null;
  budget_currency?: string | null;
}

/** Balances within this of zero are rounding left-overs and are not shown. */
const NEGLIGIBLE = Decimal.from('0.001');

export function cashOnHand(tour: CashTour, entries: readonly CashIn[], expenses: readonly CashOut[]): Map<string, Decimal> {
  const balances = new Map<string, Decimal>();
  const move = (currency: string, amount: Decimal) => balances.set(currency, (balances.get(currency) ?? Decimal.ZERO).add(amount));
  move(tour.budget_currency || 'GBP', parseDecimal(tour.starting_cash ?? null) ?? Decimal.ZERO);
  for (const entry of entries) move(entry.currency || 'GBP', parseDecimal(entry.amount ?? null) ?? Decimal.ZERO);
  for (const expense of expenses) {
    if (expense.payment_method !== 'cash') continue;
    const paid = amountAsPaid(expense);
    // A currency only guessed from an old rate is no cash drawer: such an expense leaves its GBP amount.
    if (paid.currencyNamed) move(paid.currency, paid.amount.neg());
    else move('GBP', (parseDecimal(expense.amount ?? null) ?? Decimal.ZERO).neg());
  }
  for (const [currency, balance] of balances) if (balance.abs().compare(NEGLIGIBLE) <= 0) balances.delete(currency);
  return balances;
}
