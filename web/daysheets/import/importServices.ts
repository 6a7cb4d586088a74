// What an import calls: storage, the day's records and the assistant, as one narrow interface. The real
// wiring lives in importWiring.ts; tests hand in their own.
import type { DirectAssistantBody } from '../../backend/integrations/directAssistant';

type Row = Record<string, unknown>;

export interface ImportServices {
  now(): number;
  convertHeic(file: Blob, quality: number): Promise<Blob>;
  storeFile(path: string, file: File): Promise<void>;
  createAttachment(record: Row): Promise<unknown>;
  askAssistant(body: DirectAssistantBody): Promise<unknown>;
  createScheduleItem(record: Row): Promise<unknown>;
  createContact(record: Row): Promise<unknown>;
  createNote(record: Row): Promise<unknown>;
  venueDetailsOfDay(tourId: string, dayId: string): Promise<Row[]>;
  updateVenueDetail(id: string, changes: Row): Promise<unknown>;
  createVenueDetail(record: Row): Promise<unknown>;
  createStay(record: Row): Promise<unknown>;
}
