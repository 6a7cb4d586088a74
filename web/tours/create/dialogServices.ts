// What the tour dialog needs besides the tour itself: the routing document's storage and function (online by
// nature, through the remote-action port), the crew, and the day records of a tour without venues (through the
// entity interface: offline they wait in the queue). Tests hand in their own.

import { settings } from '../../foundation/settings';
import { remoteActions } from '../../backend/remoteActions';
import { exchangeRateService } from '../../scenarios/exchangeRates';
import { appClient } from '../../app/wiring/appClient';
import { authenticatedObjectUrl } from '../../store/files/storageUpload';
import { ROUTING_BUCKET, type RoutingDocumentServices } from './routingDocument';
import type { CrewMemberLike, DayRecord } from './tourCreation';

export interface TourDialogServices {
  routing: RoutingDocumentServices;
  getRate(from: string, to: string): Promise<number>;
  crewOf(artistName: string): Promise<CrewMemberLike[]>;
  /** The day records the tour already has (on the device, or on the backend when the device has none). */
  existingDays(tourId: string): Promise<unknown[]>;
  insertDays(days: DayRecord[]): Promise<void>;
  makeId(): string;
}

export const tourDialogServices: TourDialogServices = {
  routing: {
    upload: async (path, file) => {
      const { error } = await remoteActions.upload(ROUTING_BUCKET, path, file, { contentType: file.type }, 'Uploading the routing document');
      return { error: error ? { message: error.message } : null };
    },
    createSignedUrl: async (path, seconds) => {
      const { data, error } = await remoteActions.signedUrl(ROUTING_BUCKET, path, seconds, 'Reading the routing document');
      return { signedUrl: data?.signedUrl ?? null, error: error ? { message: error.message } : null };
    },
    lastingUrl: (path) => authenticatedObjectUrl(ROUTING_BUCKET, path),
    accessToken: () => remoteActions.accessToken(),
    backendUrl: settings.backendUrl,
    backendPublicKey: settings.backendPublicKey,
    fetch: (...args) => fetch(...args),
    now: () => Date.now(),
  },
  getRate: exchangeRateService.getKnownRate,
  crewOf: async (artistName) => {
    try {
      return (await appClient.entities.CrewMember.filter({ artist_name: artistName })) as unknown as CrewMemberLike[];
    } catch {
      return [];
    }
  },
  existingDays: (tourId) => appClient.entities.TourvaneTourDate.filter({ tour_id: tourId }),
  insertDays: async (days) => {
    await appClient.entities.TourvaneTourDate.bulkCreate(days);
  },
  makeId: () => crypto.randomUUID(),
};
