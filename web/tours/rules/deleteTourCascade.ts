// Deleting a tour with everything that belongs to it, record by record, in a fixed order; the tour
// record goes last. The first failing step stops the cascade: what was deleted before stays deleted.

import type { TourEntities } from './tourOperations';

/** The entities whose records carry the tour's id, in the order they are removed. */
export const TOUR_CASCADE_STEPS = [
  'TourModuleLink',
  'TourvaneTourDate',
  'SalaryLineItem',
  'AccommodationLineItem',
  'BudgetLineItem',
  'BusExpenseLineItem',
  'BudgetScenario',
  'Income',
  'Expense',
  'CashEntry',
  'BudgetAllocation',
  'TourvaneNote',
  'TourvaneContact',
  'TourvaneScheduleItem',
  'TourvaneTravelInfo',
  'TourvaneAccommodation',
  'TourvaneVenueDetail',
] as const;

export type CascadeEntity = (typeof TOUR_CASCADE_STEPS)[number];

export class TourCascadeError extends Error {
  constructor(
    readonly step: CascadeEntity | 'Tour',
    cause: unknown,
  ) {
    super(`Deleting ${step} records failed: ${cause instanceof Error ? cause.message : String(cause)}`, { cause });
    this.name = 'TourCascadeError';
  }
}

export async function deleteTourCascade(entities: TourEntities, tour: { id: string }): Promise<void> {
  for (const step of TOUR_CASCADE_STEPS) {
    const port = entities[step];
    try {
      const records = await port.filter({ tour_id: tour.id });
      for (const record of records) await port.delete(String(record.id));
    } catch (error) {
      throw new TourCascadeError(step, error);
    }
  }
  try {
    await entities.Tour.delete(tour.id);
  } catch (error) {
    throw new TourCascadeError('Tour', error);
  }
}
