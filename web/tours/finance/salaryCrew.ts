// The crew the expense form offers for a salary payment: the tour's salary lines, each as the description
// it fills in and the budget it was planned with.
import { formatCurrency, toDecimal } from '../../budget/money';
import type { SalaryLine } from '../../budget/model/records';

export interface SalaryCrewChoice {
  id: string;
  /** "crew name - role": the choice's label and the description it gives the expense. */
  label: string;
  name: string;
  role: string;
  total: string;
  days: string;
}

export function salaryCrewChoices(lines: readonly SalaryLine[]): SalaryCrewChoice[] {
  return [...lines]
    .sort((a, b) => Number(a.order ?? 0) - Number(b.order ?? 0))
    .map((line) => {
      const name = line.crew_name ?? '';
      const role = line.role ?? '';
      return {
        id: line.id,
        label: role ? `${name} - ${role}` : name,
        name,
        role,
        total: formatCurrency(toDecimal(line.total_cost), 'GBP'),
        days: `${toDecimal(line.number_of_show_days).toString()} show + ${toDecimal(line.number_of_travel_days).toString()} travel days`,
      };
    });
}
