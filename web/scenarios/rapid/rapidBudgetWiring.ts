// The real services behind the quick offer page: records through the entity interface, the assistant and
// file reading through the backend's functions, rates from the exchange-rate service.
import { Core } from '../../backend/integrations/core';
import { appClient } from '../../app/wiring/appClient';
import { exchangeRateService } from '../exchangeRates';
import type { OfferTourEntities } from './offerRecords';
import type { CrewListMember } from './offerState';
import type { OfferArtist, RapidBudgetServices } from './rapidBudgetServices';

const { entities } = appClient;

export const rapidBudgetServices: RapidBudgetServices = {
  listArtists: async () => (await entities.Artist.list()) as unknown as OfferArtist[],
  listCrew: async () => (await entities.CrewMember.list()) as unknown as CrewListMember[],
  invokeLLM: (args) => Core.InvokeLLM(args),
  ask: (args) => Core.InvokeLLM(args),
  knownRate: (from, to) => exchangeRateService.getKnownRate(from, to),
  uploadFile: (file) => Core.UploadFile({ file }),
  extractFromFile: (args) => Core.ExtractDataFromUploadedFile(args),
  saveOffer: (record) => entities.RapidBudget.create(record as never),
  tourEntities: entities as unknown as OfferTourEntities,
  makeId: () => crypto.randomUUID(),
};
