// What the tour dialog reaches directly on the backend (storage, the document function, the crew and the
// day records of a tour without venues), wired to the app's backend client. Tests hand in their own.

import { settings } from '../../foundation/settings';
import { ensureValidSession, supabase } from '../../backend/client';
import { deviceReportsOnline } from '../../backend/forceOffline';
import { canReachNetwork } from '../../backend/reachability';
import { exchangeRateService } from '../../scenarios/exchangeRates';
import { authenticatedObjectUrl } from '../../store/files/storageUpload';
import { ROUTING_BUCKET, type RoutingDocumentServices } from './routingDocument';
import type { CrewMemberLike, DayRecord } from './tourCreation';

export interface TourDialogServices {
  routing: RoutingDocumentServices;
  getRate(from: string, to: string): Promise<number>;
  crewOf(artistName: string): Promise<CrewMemberLike[]>;
  isOnline(): boolean;
  /** The ids of day records the tour already has on the backend; throws when the read fails. */
  existingDays(tourId: string): Promise<unknown[]>;
  insertDays(days: DayRecord[]): Promise<void>;
  makeId(): string;
}

export const tourDialogServices: TourDialogServices = {
  routing: {
    upload: async (path, file) => {
      const { error } = await supabase.storage.from(ROUTING_BUCKET).upload(path, file, { contentType: file.type });
      return { error: error ? { message: error.message } : null };
    },
    createSignedUrl: async (path, seconds) => {
      const { data, error } = await supabase.storage.from(ROUTING_BUCKET).createSignedUrl(path, seconds);
      return { signedUrl: data?.signedUrl ?? null, error: error ? { message: error.message } : null };
    },
    lastingUrl: (path) => authenticatedObjectUrl(ROUTING_BUCKET, path),
    accessToken: async () => (await ensureValidSession())?.access_token ?? null,
    backendUrl: settings.backendUrl,
    backendPublicKey: settings.backendPublicKey,
    fetch: (...args) => fetch(...args),
    now: () => Date.now(),
  },
  getRate: exchangeRateService.getKnownRate,
  crewOf: async (artistName) => {
    try {
      const { data, error } = await supabase.from('crew_members').select('*').eq('artist_name', artistName);
      return error ? [] : ((data ?? []) as CrewMemberLike[]);
    } catch {
      return [];
    }
  },
  isOnline: () => deviceReportsOnline() && canReachNetwork(),
  existingDays: async (tourId) => {
    const { data, error } = await supabase.from('tour_dates').select('date,id,venue_name').eq('tour_id', tourId);
    if (error) throw new Error(error.message);
    return data ?? [];
  },
  insertDays: async (days) => {
    const { error } = await supabase.from('tour_dates').insert(days);
    if (error) throw new Error(error.message);
  },
  makeId: () => crypto.randomUUID(),
};
