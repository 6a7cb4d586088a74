// The budget lines an expense can be allocated to, grouped as the allocation dialog's tabs: salaries,
// accommodation, bus and trucking, then the generic categories and every custom category; empty groups are
// left out.
import { format } from 'date-fns';
import { localDay as parseLocalDay } from '../../tours/calendar/calendarDays';
import type { ScenarioLines } from '../model/totals';
import type { CustomCategoryRecord } from '../model/records';

export interface AllocatableLine {
  lineType: string;
  id: string;
  title: string;
  detail: string;
  total: number | null | undefined;
}

export interface AllocationGroup {
  key: string;
  label: string;
  lines: AllocatableLine[];
}

const GENERIC_GROUPS: readonly [string, string][] = [
  ['per_diems', 'Per Diems'],
  ['airfares_ground_transport', 'Airfares & Ground Transport'],
  ['misc_expenses', 'Misc Expenses'],
  ['production_expenses', 'Production Expenses'],
  ['production_rehearsal_expenses', 'Production Rehearsal'],
];

const text = (value: unknown) => (typeof value === 'string' ? value : '');

function dayLabel(value: unknown): string {
  const day = parseLocalDay(text(value));
  return day ? format(day, 'EEE, MMM d, yyyy') : 'No date';
}

export function allocationGroups(lines: ScenarioLines, customCategories: readonly CustomCategoryRecord[]): AllocationGroup[] {
  const generic = (key: string, label: string): AllocationGroup => ({
    key,
    label,
    lines: lines.budgetItems
      .filter((l) => l.category === key)
      .map((l) => ({ lineType: 'budget_line_item', id: l.id, title: text(l.description) || label, detail: '', total: l.total_cost })),
  });
  const groups: AllocationGroup[] = [
    {
      key: 'salaries',
      label: 'Salaries',
      lines: lines.salaries.map((l) => ({ lineType: 'salary', id: l.id, title: text(l.crew_name) || 'Untitled', detail: text(l.role), total: l.total_cost })),
    },
    {
      key: 'accommodation',
      label: 'Accommodation',
      lines: lines.accommodations.map((l) => ({
        lineType: 'accommodation',
        id: l.id,
        title: dayLabel(l.date),
        detail: text(l.hotel_name) || text(l.location),
        total: l.total_cost,
      })),
    },
    {
      key: 'bus_expenses',
      label: 'Bus & Trucking',
      lines: lines.busExpenses.map((l) => ({
        lineType: 'bus_expense',
        id: l.id,
        title: text(l.expense_type).replace(/_/g, ' '),
        detail: text(l.description),
        total: l.total_cost,
      })),
    },
    ...GENERIC_GROUPS.map(([key, label]) => generic(key, label)),
    ...customCategories.map((c) => generic(c.key ?? '', c.label ?? c.key ?? '')),
  ];
  return groups.filter((g) => g.lines.length > 0);
}
