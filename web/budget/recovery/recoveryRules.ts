// The recovery page's rules apart from React: who may stay, the backup's file, and the lists of counts.
import { cleanFileName } from '../../documents/exports/fileNames';

export interface BackupCounts {
  scenarios?: number;
  salaries?: number;
  accommodations?: number;
  budgetLineItems?: number;
  busExpenses?: number;
  allocations?: number;
  incomes?: number;
  expenses?: number;
}

export interface RepairDetails {
  salaries?: number;
  accommodations?: number;
  budgetLineItems?: number;
  busExpenses?: number;
}

/** Only a profile role of "admin" stays on the page; the backend functions check the same again. */
export const mayUseRecovery = (user: { role?: string | null } | null | undefined) => user?.role === 'admin';

/** "budget-backup-" + tour id + "-" + the time in ISO-8601 (its ":" as "-") + ".json": two backups a second apart differ. */
export function backupFileName(tourId: string, now: Date): string {
  return cleanFileName(`budget-backup-${tourId}-${now.toISOString()}`, 'json', 'budget-backup');
}

/** The backup as the file holds it: JSON indented by two spaces. */
export function backupFileText(backup: unknown): string {
  return JSON.stringify(backup, null, 2);
}

export const BACKUP_COUNT_LABELS: readonly [keyof BackupCounts, string][] = [
  ['scenarios', 'Scenarios: '],
  ['salaries', 'Salaries: '],
  ['accommodations', 'Accommodations: '],
  ['budgetLineItems', 'Budget Items: '],
  ['busExpenses', 'Bus and Trucking Expenses: '],
  ['allocations', 'Allocations: '],
  ['incomes', 'Income: '],
  ['expenses', 'Expenses: '],
];

export const REPAIR_COUNT_LABELS: readonly [keyof RepairDetails, string][] = [
  ['salaries', 'Salaries: '],
  ['accommodations', 'Accommodations: '],
  ['budgetLineItems', 'Budget Items: '],
  ['busExpenses', 'Bus and Trucking Expenses: '],
];
