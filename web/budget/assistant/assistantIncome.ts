// An income entry proposed by the assistant carries only description, date, amount, currency and net income.
// Before it is stored it gets the fields the income list and the totals read, so it counts like an entry made
// in the income form: the amount is the guaranteed fee, and a fee in GBP is its own converted figure (rate 1).
// A fee in another currency keeps what the model gave; its rate comes from the income form's "Calculate".
import { toDecimal, toStoredAmount } from '../money';

type Data = Record<string, unknown>;

const given = (data: Data, key: string) => data[key] !== undefined && data[key] !== null && data[key] !== '';

export function completeAssistantIncome(data: Data): Data {
  const amount = toDecimal(typeof data.amount === 'number' || typeof data.amount === 'string' ? data.amount : 0);
  const currency = typeof data.currency === 'string' && data.currency.trim() ? data.currency.trim().toUpperCase() : 'GBP';
  const filled: Data = { ...data, currency };
  const fill = (key: string, value: unknown) => {
    if (!given(filled, key)) filled[key] = value;
  };
  if (amount.isPositive()) {
    fill('guaranteed_amount', toStoredAmount(amount));
    fill('income_status', 'guaranteed');
  }
  if (currency === 'GBP' && amount.isPositive()) {
    fill('exchange_rate_to_gbp', 1);
    fill('amount_gbp', toStoredAmount(amount));
    fill('guaranteed_amount_gbp', toStoredAmount(amount));
    fill('net_income_gbp', toStoredAmount(amount));
    fill('guaranteed_net_gbp', filled.net_income_gbp);
  }
  return filled;
}
