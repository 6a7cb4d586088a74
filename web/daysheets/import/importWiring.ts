// The real services of an import: the backend's "uploads" bucket, the entity store and the assistant function.
import { directAssistantAnswer } from '../../backend/integrations/directAssistant';
import { heicToJpeg } from '../../backend/integrations/heicConversion';
import { remoteActions } from '../../backend/remoteActions';
import { appClient } from '../../app/wiring/appClient';
import { UPLOADS_BUCKET } from '../../store/files/storageUpload';
import type { ImportServices } from './importServices';

type Row = Record<string, unknown>;
interface Store {
  create(record: Row): Promise<Row>;
  update(id: string, changes: Row): Promise<Row>;
  filter(where: Row, options?: unknown, limit?: number): Promise<Row[]>;
}
const entity = (name: string) => (appClient.entities as unknown as Record<string, Store>)[name];

export const importServices: ImportServices = {
  now: () => Date.now(),
  convertHeic: heicToJpeg,
  async storeFile(path, file) {
    const { error } = await remoteActions.upload(UPLOADS_BUCKET, path, await file.arrayBuffer(), { contentType: file.type || 'application/octet-stream', upsert: false });
    if (error) throw new Error(error.message);
  },
  createAttachment: (record) => entity('TourvaneAttachment').create(record),
  askAssistant: directAssistantAnswer,
  createScheduleItem: (record) => entity('TourvaneScheduleItem').create(record),
  createContact: (record) => entity('TourvaneContact').create(record),
  createNote: (record) => entity('TourvaneNote').create(record),
  venueDetailsOfDay: (tourId, dayId) => entity('TourvaneVenueDetail').filter({ tour_id: tourId, venue_id: dayId }, undefined, 50),
  updateVenueDetail: (id, changes) => entity('TourvaneVenueDetail').update(id, changes),
  createVenueDetail: (record) => entity('TourvaneVenueDetail').create(record),
  createStay: (record) => entity('TourvaneAccommodation').create(record),
};
