// An expense's category and payment method as a reader sees them in a file ("Misc Expenses", "Credit Card"),
// never the stored keys.
import { PAYMENT_METHODS } from '../../budget/expenses/expenseForm';
import { BUDGET_CATEGORIES } from '../../budget/model/categories';
import { wordsOfKey } from '../../daysheets/export/daySheetText';

/** A budget category's own label; another key ("fuel", a custom category's) as words. */
export function categoryLabel(key: string | null | undefined): string {
  return BUDGET_CATEGORIES.find((category) => category.key === key)?.label ?? wordsOfKey(key);
}

/** The payment method's label; "Other" names the method the user typed when there is one. */
export function paymentMethodLabel(expense: { payment_method?: string | null; custom_payment_method?: string | null }): string {
  if (expense.payment_method === 'other') return expense.custom_payment_method || 'Other';
  return PAYMENT_METHODS.find((method) => method.value === expense.payment_method)?.label ?? wordsOfKey(expense.payment_method);
}
