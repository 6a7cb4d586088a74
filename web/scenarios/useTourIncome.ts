// The budget page's read of a tour's income (["incomes", tourId]): a tour without any income, with a start
// date, show dates, a positive expected income and no saved version (the page's own opening baseline aside) is filled with one entry per show date.
import { useQuery } from '@tanstack/react-query';
import type { IncomeRecord, SnapshotRecord } from '../budget/model/records';
import { LIST_KEYS, pageQueryOptions } from '../budget/page/budgetQueries';
import { appClient } from '../app/wiring/appClient';
import type { EntityRecord, TourRecord } from '../store/entityMap';
import { generatedIncome, shouldGenerateIncome, showDatesOf, versionBlocksGeneration } from './incomeGeneration';

async function readIncome(tourId: string): Promise<IncomeRecord[]> {
  return (await appClient.entities.Income.filter({ tour_id: tourId })) as IncomeRecord[];
}

/** Whether a version of the budget other than the page's own opening baseline exists. */
async function hasSnapshot(tourId: string): Promise<boolean> {
  try {
    const versions = (await appClient.entities.BudgetSnapshot.filter({ tour_id: tourId }, { select: 'id,is_auto,change_note' })) as SnapshotRecord[];
    return versions.some(versionBlocksGeneration);
  } catch {
    return false;
  }
}

export async function readOrGenerateIncome(tour: TourRecord): Promise<IncomeRecord[]> {
  const existing = await readIncome(tour.id);
  if (existing.length > 0 || !tour.start_date) return existing;
  const dates = showDatesOf((await appClient.entities.TourvaneTourDate.filter({ tour_id: tour.id })) as EntityRecord<'TourvaneTourDate'>[]);
  if (!shouldGenerateIncome({ tour, incomeCount: 0, hasSnapshot: await hasSnapshot(tour.id), showDates: dates })) return existing;
  try {
    await appClient.entities.Income.bulkCreate(await generatedIncome(tour, dates));
  } catch (error) {
    console.warn('[TourBudget] income not generated:', error instanceof Error ? error.message : String(error));
  }
  return readIncome(tour.id);
}

export function useTourIncome(tour: TourRecord) {
  return useQuery({ queryKey: [LIST_KEYS.Income, tour.id], queryFn: () => readOrGenerateIncome(tour), ...pageQueryOptions });
}
