// A travel document picked in the leg form: uploaded, offered to the day's attachments, read by the assistant
// into the day's schedule, and kept on the leg with what else it says.
import type { ConfirmRequest } from '../../foundation/confirm/confirmRequest';
import type { TravelLegRecord } from '../../store/entityMap';
import type { LegFormValues } from '../legs/legForm';
import { linkLegScheduleItem } from '../legs/linkLegScheduleItem';
import { documentScheduleItem, readTravelDocumentAnswer, TRAVEL_DOCUMENT_PROMPT, TRAVEL_DOCUMENT_SCHEMA, type DocumentItemRules } from '../legs/travelDocument';
import type { TravelStore } from './travelStore';

export interface TravelDocumentRequest {
  file: File;
  form: LegFormValues;
  editingId: string | null;
  context: { tourId: string; venueId: string; date: string | null | undefined; userId: string | null | undefined; userEmail: string | null | undefined };
  store: TravelStore;
  confirm(request: ConfirmRequest): Promise<boolean>;
  rules: DocumentItemRules;
  /** Told when the upload is done and the reading starts. */
  onAnalyzing?: () => void;
}

export interface TravelDocumentOutcome {
  leg: TravelLegRecord;
  itemCount: number;
}

export async function readTravelDocument(request: TravelDocumentRequest): Promise<TravelDocumentOutcome> {
  const { file, form, editingId, context, store, confirm, rules } = request;
  const upload = await store.uploadFile({ file });
  const fileUrl = upload.file_url;
  const keep = await confirm({ title: 'Save to Attachments', message: 'Would you like to save this file to attachments?', confirmText: 'Yes', cancelText: 'No', destructive: false });
  if (keep) {
    await store.attachments.create({
      tour_id: context.tourId,
      venue_id: context.venueId,
      file_name: file.name,
      file_url: fileUrl,
      file_type: file.type,
      uploaded_by: context.userEmail ?? null,
      description: 'Travel document',
    });
  }

  request.onAnalyzing?.();
  const answer = await store.invokeLLM({ prompt: TRAVEL_DOCUMENT_PROMPT, file_urls: [fileUrl], response_json_schema: TRAVEL_DOCUMENT_SCHEMA });
  const reading = readTravelDocumentAnswer(answer);
  const itemContext = { tourId: context.tourId, venueId: context.venueId, legType: form.travel_type };
  for (const entry of reading.items) await store.scheduleItems.create(documentScheduleItem(entry, itemContext, rules));

  const everyone = form.visibility_mode !== 'selected_users';
  const values: Partial<TravelLegRecord> = {
    tour_id: context.tourId,
    venue_id: context.venueId,
    date: context.date ?? null,
    travel_type: form.travel_type,
    details: reading.remainingDetails,
    file_url: fileUrl,
    file_name: file.name,
    uploaded_by: context.userId ?? null,
    visibility_mode: everyone ? 'everyone' : 'selected_users',
    visible_user_ids: everyone ? [] : form.visible_user_ids,
  };
  const leg = editingId ? await store.legs.update(editingId, values) : await store.legs.create(values);
  await linkLegScheduleItem(leg, leg.id, { scheduleItems: store.scheduleItems, legs: store.legs });
  return { leg, itemCount: reading.items.length };
}
