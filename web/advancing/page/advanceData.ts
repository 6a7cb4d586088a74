// The Advance page's reads and writes. Requests, responses and the promoters' messages are read from the backend
// (promoters make them there) through the remote-action port; every record this page writes (requests,
// templates, contact groups) goes through the entity interface.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { orThrow, remoteActions } from '../../backend/remoteActions';
import type { RemoteQuery } from '../../store/remote';
import { appClient } from '../../app/wiring/appClient';
import { BackendError } from '../../store/remote';
import type { AdvanceContactGroup, AdvanceFormTemplate, AdvanceMessage, AdvanceRequest, AdvanceResponse } from '../advanceRecords';
import { advanceDateList, type AdvanceDate } from '../advanceDates';
import { ensureDefaultTemplates } from '../defaultTemplates';
import { FAILED_REQUEST_STATUS } from '../advanceStatus';

export const advanceKeys = {
  templates: (tourId: string) => ['advanceTemplates', tourId],
  contacts: (tourId: string) => ['advanceContacts', tourId],
  requests: (tourId: string) => ['advanceRequests', tourId],
  responses: (tourId: string) => ['advanceResponses', tourId],
  messages: (tourId: string) => ['advanceVenueMessages', tourId],
  venues: (tourId: string) => ['venues', tourId],
  level: (tourId: string) => ['advanceTourLevel', tourId],
};

async function rows<T>(table: string, query: RemoteQuery): Promise<T[]> {
  return orThrow(await remoteActions.read<T>(table, query, 'Loading the advances')) ?? [];
}

const ofTour = (tourId: string, orderBy: string): RemoteQuery => ({ equals: { tour_id: tourId }, order: { field: orderBy, ascending: true } });

export type ShowDate = AdvanceDate & { tour_id?: string | null; country?: string | null; day_type?: string | null };

export function useAdvanceData(tourId: string) {
  const venues = useQuery({
    queryKey: advanceKeys.venues(tourId),
    queryFn: async () => advanceDateList((await appClient.entities.Venue.filter({ tour_id: tourId })) as unknown as ShowDate[]),
  });
  const requests = useQuery({
    queryKey: advanceKeys.requests(tourId),
    queryFn: () => rows<AdvanceRequest>('advance_requests', ofTour(tourId, 'created_at')),
  });
  const responses = useQuery({
    queryKey: advanceKeys.responses(tourId),
    queryFn: () => rows<AdvanceResponse>('advance_responses', ofTour(tourId, 'submitted_at')),
  });
  const messages = useQuery({
    queryKey: advanceKeys.messages(tourId),
    queryFn: () => rows<AdvanceMessage>('advance_messages', ofTour(tourId, 'created_at')),
  });
  const contacts = useQuery({
    queryKey: advanceKeys.contacts(tourId),
    queryFn: async () => (await appClient.entities.AdvanceContactGroup.filter({ tour_id: tourId })) as unknown as AdvanceContactGroup[],
  });
  const templates = useQuery({
    queryKey: advanceKeys.templates(tourId),
    queryFn: async () => {
      // The default set is made only after the backend itself answered that the tour has none.
      await ensureDefaultTemplates(tourId, {
        backendTemplateIds: async (id) => (await rows<{ id: string }>('advance_form_templates', { columns: 'id', equals: { tour_id: id } })).map((t) => t.id),
        create: async (template) => {
          try {
            await appClient.entities.AdvanceFormTemplate.create({ ...template });
          } catch (error) {
            if (!(error instanceof BackendError && error.code === '23505')) throw error;
          }
        },
      }).catch((error: unknown) => {
        console.warn('[advance] default templates not checked:', error);
        return false;
      });
      return (await appClient.entities.AdvanceFormTemplate.filter({ tour_id: tourId })) as unknown as AdvanceFormTemplate[];
    },
  });
  const level = useQuery({
    queryKey: advanceKeys.level(tourId),
    queryFn: async () => {
      return Number(orThrow(await remoteActions.call<number>('my_tour_level', { p_tour_id: tourId }, 'Reading your access to the tour')) ?? 0);
    },
    retry: false,
  });
  return { venues, requests, responses, messages, contacts, templates, canEdit: (level.data ?? 0) >= 3 };
}

export function useAdvanceRefresh(tourId: string) {
  const client = useQueryClient();
  return () =>
    Promise.all(
      [advanceKeys.requests(tourId), advanceKeys.responses(tourId), advanceKeys.contacts(tourId), advanceKeys.messages(tourId)].map((queryKey) =>
        client.invalidateQueries({ queryKey }),
      ),
    );
}

// Saves run one after another, so two fields saved at once never make two groups for one date.
let savesInOrder: Promise<unknown> = Promise.resolve();

/** Writes one recipients field of a show date's contact group (creating the group when there is none). */
/** Writes one field of the date's contact group (recipients text, or a card's list of files). */
export function saveContactField(tourId: string, venueId: string, field: string, value: unknown): Promise<void> {
  const save = async () => {
    // Read afresh: the page's list may not hold a group the other field created a moment ago.
    const group = (await readContactGroups(tourId)).find((g) => g.venue_id === venueId);
    if (group) await appClient.entities.AdvanceContactGroup.update(group.id, { [field]: value });
    else await appClient.entities.AdvanceContactGroup.create({ tour_id: tourId, venue_id: venueId, [field]: value });
  };
  const next = savesInOrder.then(save, save);
  savesInOrder = next.catch(() => undefined);
  return next;
}

export async function insertRequest(request: AdvanceRequest): Promise<void> {
  await appClient.entities.AdvanceRequest.create({ ...request });
}

/** A request whose e-mail did not go: neither shown nor counted as sent, and offered again. */
export async function markRequestFailed(requestId: string): Promise<void> {
  await appClient.entities.AdvanceRequest.update(requestId, { status: FAILED_REQUEST_STATUS });
}

/** Reads the contact groups again from the entity interface (a pending recipients edit has saved by then). */
export const readContactGroups = async (tourId: string): Promise<AdvanceContactGroup[]> =>
  (await appClient.entities.AdvanceContactGroup.filter({ tour_id: tourId })) as unknown as AdvanceContactGroup[];
