// What the quick offer wizard calls, as narrow types: the real wiring (rapidBudgetWiring.ts) satisfies them;
// the wizard takes them as a property, so a test can hand in its own.
import type { OfferRateSources } from './offerRate';
import type { OfferTourEntities } from './offerRecords';
import type { CrewListMember } from './offerState';

export interface OfferArtist {
  id: string;
  name?: string | null;
}

export interface RapidBudgetServices extends OfferRateSources {
  listArtists(): Promise<OfferArtist[]>;
  listCrew(): Promise<CrewListMember[]>;
  /** The assistant's JSON answer to a prompt and schema. */
  invokeLLM(args: { prompt: string; response_json_schema: unknown }): Promise<unknown>;
  uploadFile(file: File): Promise<{ file_url: string }>;
  extractFromFile(args: { file_url: string; response_json_schema: unknown }): Promise<unknown>;
  saveOffer(record: Record<string, unknown>): Promise<unknown>;
  tourEntities: OfferTourEntities;
  makeId(): string;
}
