// Deleting a tour from the road list: every expense and cash entry of the tour (side by side), then the
// tour. When any of them could not be deleted the tour stays, so nothing is left behind without its tour.

type Row = Record<string, unknown>;

export interface RoadTourStore {
  filter(query: { tour_id: string }): Promise<Row[]>;
  delete(id: string): Promise<unknown>;
}

export interface RoadTourEntities {
  Expense: RoadTourStore;
  CashEntry: RoadTourStore;
  Tour: Pick<RoadTourStore, 'delete'>;
}

export const DELETE_ROAD_TOUR_CONFIRMATION = {
  title: 'Delete Tour',
  message: 'Are you sure you want to delete this tour and all its expenses? This cannot be undone.',
  confirmText: 'Delete',
  cancelText: 'Cancel',
  destructive: true,
} as const;

/** Throws, with the tour kept, when a record of the tour could not be deleted. */
export async function deleteRoadTour(tourId: string, entities: RoadTourEntities): Promise<void> {
  const [expenses, entries] = await Promise.all([entities.Expense.filter({ tour_id: tourId }), entities.CashEntry.filter({ tour_id: tourId })]);
  const outcomes = await Promise.allSettled([...expenses.map((row) => entities.Expense.delete(String(row.id))), ...entries.map((row) => entities.CashEntry.delete(String(row.id)))]);
  const failed = outcomes.filter((outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected');
  if (failed.length) {
    for (const outcome of failed) console.error('[OnTheRoad] record of tour', tourId, 'not deleted:', String(outcome.reason));
    throw new Error(`${failed.length} of the tour's records could not be deleted; the tour was kept.`);
  }
  await entities.Tour.delete(tourId);
}
