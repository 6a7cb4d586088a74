// Where the Bookings tab reads and writes: the tour's bookings through the entity interface, confirmations in
// the "uploads" bucket, the assistant's direct request, and the day-sheet records a copy writes.
import { useQuery } from '@tanstack/react-query';
import { directAssistantAnswer, encodeDocument } from '../../backend/integrations/directAssistant';
import { integrationServices } from '../../backend/integrations/services';
import { SIGNED_URL_SECONDS } from '../../documents/storedFiles';
import { appClient } from '../../app/wiring/appClient';
import type { AdvanceBooking, BookingTourDate } from './bookingRecord';
import type { ReadingPorts } from './bookingExtraction';
import type { SyncPorts } from './bookingSync';

type Row = Record<string, unknown>;

export const bookingsKey = (tourId: string) => ['advanceBookings', tourId];

export const BOOKINGS_FRESH_MS = 5_000;
export const BOOKINGS_POLL_MS = 15_000;

/** The tour's bookings, kept fresh 5 s and read again every 15 s unless `paused`. */
export function useBookings(tourId: string, paused: boolean) {
  return useQuery({
    queryKey: bookingsKey(tourId),
    queryFn: async () => (await appClient.entities.AdvanceBooking.filter({ tour_id: tourId })) as unknown as AdvanceBooking[],
    staleTime: BOOKINGS_FRESH_MS,
    refetchInterval: paused ? false : BOOKINGS_POLL_MS,
  });
}

/**
 * Every date of the tour, sorted by date: bookings may be filed under and copied to any of them, also those the
 * advance list leaves out (unnamed days). Kept under the tour's "venues" key, so adding a date refreshes it.
 */
export function useTourDates(tourId: string) {
  return useQuery({
    queryKey: ['venues', tourId, 'all'],
    queryFn: async () =>
      ((await appClient.entities.Venue.filter({ tour_id: tourId })) as unknown as BookingTourDate[]).sort((a, b) => (a.date ?? '').localeCompare(b.date ?? '')),
  });
}

export const bookingStore = {
  create: async (record: Partial<AdvanceBooking>) => (await appClient.entities.AdvanceBooking.create(record as Row)) as unknown as AdvanceBooking,
  update: (id: string, changes: Partial<AdvanceBooking>) => appClient.entities.AdvanceBooking.update(id, changes as Row),
  delete: (id: string) => appClient.entities.AdvanceBooking.delete(id),
};

export const readingPorts: ReadingPorts = {
  store: async (path, file) => {
    const bucket = integrationServices().bucket('uploads');
    const { error } = await bucket.upload(path, await file.arrayBuffer(), { contentType: file.type || 'application/octet-stream', upsert: false });
    if (error) throw new Error(error.message);
    const { data } = await bucket.createSignedUrl(path, SIGNED_URL_SECONDS.keptWithRecord);
    return data?.signedUrl ?? '';
  },
  encode: (file) => encodeDocument(file),
  ask: directAssistantAnswer,
};

const entityPort = (api: {
  get(id: string): Promise<unknown>;
  create(record: Row): Promise<unknown>;
  update(id: string, changes: Row): Promise<unknown>;
}) => ({
  get: async (id: string) => ((await api.get(id)) as Row | null) ?? null,
  create: async (record: Row) => (await api.create(record)) as Row,
  update: (id: string, changes: Row) => api.update(id, changes),
});

export const syncPorts = (): SyncPorts => ({
  stays: entityPort(appClient.entities.TourvaneAccommodation),
  legs: entityPort(appClient.entities.TourvaneTravelInfo),
  scheduleItems: entityPort(appClient.entities.TourvaneScheduleItem),
  bookings: { update: (id, changes) => appClient.entities.AdvanceBooking.update(id, changes) },
  now: () => new Date(),
});
