// After a copy into the day sheet: the show date's local day-sheet rows are dropped and its day-sheet
// reads asked again, so that the day sheet shows what the backend wrote.
import type { QueryClient } from '@tanstack/react-query';
import { clearTableCacheForVenue } from '../store/entities';

export const DAY_SHEET_KEYS = ['tourvaneDates', 'tourvaneSchedule', 'tourvaneContacts', 'tourvaneNotes', 'tourvaneVenueDetails', 'tourvaneTasks', 'guestList'];

export async function refreshCopiedDay(queryClient: QueryClient, tourId: string, showDateId: string): Promise<void> {
  try {
    await clearTableCacheForVenue(tourId, showDateId);
  } catch (error) {
    console.error('[advance] clearing the day sheet of ' + showDateId + ' failed:', error);
  }
  await Promise.all([
    ...DAY_SHEET_KEYS.map((key) => queryClient.invalidateQueries({ queryKey: [key, tourId, showDateId] })),
    queryClient.invalidateQueries({ predicate: (query) => query.queryKey.includes(tourId) }),
  ]);
}
