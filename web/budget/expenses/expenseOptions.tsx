// The option lists every expense form offers: the expense currencies, the payment methods and the budget
// categories, each as the form's <select> shows them.
import { BUDGET_CATEGORIES } from '../model/categories';
import { EXPENSE_CURRENCIES } from './expenseCurrencies';
import { PAYMENT_METHODS } from './expenseForm';

export function ExpenseCurrencyOptions() {
  return EXPENSE_CURRENCIES.map((c) => (
    <option key={c.code} value={c.code}>
      {`${c.code} (${c.symbol}) - ${c.name}`}
    </option>
  ));
}

export function PaymentMethodOptions() {
  return PAYMENT_METHODS.map((m) => (
    <option key={m.value} value={m.value}>
      {m.label}
    </option>
  ));
}

export function BudgetCategoryOptions() {
  return BUDGET_CATEGORIES.map((c) => (
    <option key={c.key} value={c.key}>
      {c.label}
    </option>
  ));
}
