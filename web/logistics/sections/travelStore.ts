// What the travel and hotels sections read, write and call: the day's entities, the look-up functions, the
// assistant and file uploads. The application uses the store and the integrations; tests hand in their own.
import { createContext, useContext } from 'react';
import { Core, getDirections, lookupFlight, lookupVenue, type EdgeFunctionAnswer, type InvokeLLMArgs, type UploadAnswer } from '../../backend/integrations';
import { getSignedStorageUrl, openFile } from '../../documents/storedFiles';
import { entities, type EntityApi } from '../../store/entities';
import type { EntityRecord, ShowDateRecord, StayRecord, TravelLegRecord } from '../../store/entityMap';
import { geocodeIfMissing } from '../geocoding/geocodeAddress';
import type { LegVehicleRouting } from './legVehicleRouting';
import { appLegVehicleRouting } from '../vehicles/appLegVehicleRouting';

type EdgeCall = (body: Record<string, unknown>) => Promise<EdgeFunctionAnswer<unknown>>;

/** The parts of the entity interface the sections use. */
export type SectionEntityApi<R> = Pick<EntityApi<R & { id: string; created_at: string; updated_at: string }>, 'filter' | 'get' | 'create' | 'update' | 'delete'>;

export interface TravelStore {
  legs: SectionEntityApi<TravelLegRecord>;
  stays: SectionEntityApi<StayRecord>;
  scheduleItems: SectionEntityApi<EntityRecord<'TourvaneScheduleItem'>>;
  venueDetails: SectionEntityApi<EntityRecord<'TourvaneVenueDetail'>>;
  showDates: SectionEntityApi<ShowDateRecord>;
  fleet: SectionEntityApi<EntityRecord<'TourFleet'>>;
  legVehicles: SectionEntityApi<EntityRecord<'TravelLegVehicle'>>;
  attachments: SectionEntityApi<EntityRecord<'TourvaneAttachment'>>;
  lookupFlight: EdgeCall;
  getDirections: EdgeCall;
  lookupVenue: EdgeCall;
  invokeLLM(args: InvokeLLMArgs): Promise<unknown>;
  uploadFile(args: { file: File }): Promise<UploadAnswer>;
  /** Opens a stored file through a signed link (the stored address needs a session the system's viewer lacks). */
  openStoredFile(fileUrl: string, fileName: string): Promise<void>;
  /** Looks up and stores a position for an address that has none (a stay after its save). */
  geocodeIfMissing: typeof geocodeIfMissing;
  /** The vehicle steps of road legs; absent until the fleet routing is part of the application. */
  vehicleRouting?: LegVehicleRouting;
}

async function openStoredFile(fileUrl: string, fileName: string): Promise<void> {
  await openFile(await getSignedStorageUrl(fileUrl), fileName);
}

export const appTravelStore: TravelStore = {
  legs: entities.TourvaneTravelInfo,
  stays: entities.TourvaneAccommodation,
  scheduleItems: entities.TourvaneScheduleItem,
  venueDetails: entities.TourvaneVenueDetail,
  showDates: entities.TourvaneTourDate,
  fleet: entities.TourFleet,
  legVehicles: entities.TravelLegVehicle,
  attachments: entities.TourvaneAttachment,
  lookupFlight,
  getDirections,
  lookupVenue,
  invokeLLM: (args) => Core.InvokeLLM(args),
  uploadFile: (args) => Core.UploadFile(args),
  openStoredFile,
  geocodeIfMissing,
  vehicleRouting: appLegVehicleRouting,
};

export const TravelStoreContext = createContext<TravelStore>(appTravelStore);

export function useTravelStore(): TravelStore {
  return useContext(TravelStoreContext);
}
