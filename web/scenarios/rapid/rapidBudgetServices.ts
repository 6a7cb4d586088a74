// What the quick offer page calls, as narrow types: the real wiring (rapidBudgetWiring.ts) satisfies them,
// tests hand in their own.
import { createContext, useContext, useEffect, useState } from 'react';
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

export const RapidBudgetServicesContext = createContext<RapidBudgetServices | null>(null);

let realServices: Promise<RapidBudgetServices> | null = null;

export function useRapidBudgetServices(): RapidBudgetServices | null {
  const provided = useContext(RapidBudgetServicesContext);
  const [loaded, setLoaded] = useState<RapidBudgetServices | null>(null);
  useEffect(() => {
    if (provided) return;
    let active = true;
    realServices ??= import('./rapidBudgetWiring').then((module) => module.rapidBudgetServices);
    void realServices.then((services) => {
      if (active) setLoaded(services);
    });
    return () => {
      active = false;
    };
  }, [provided]);
  return provided ?? loaded;
}
