// The real backend behind the day-sheet sharing tools: the share function's address and the signed-in
// user's token, the templates' record store, and `send-push` through the backend client.
import { settings } from '../../foundation/settings';
import { remoteActions } from '../../backend/remoteActions';
import { appClient } from '../../app/wiring/appClient';
import type { RecordStore } from '../daySheetServices';
import type { ShareCallSettings } from './shareRequest';

export const shareCallSettings: ShareCallSettings = {
  backendUrl: settings.backendUrl,
  publicKey: settings.backendPublicKey,
  accessToken: () => remoteActions.accessToken(),
};

export const templateStore = appClient.entities.TourvaneDaySheetTemplate as unknown as RecordStore;
export const scheduleStore = appClient.entities.TourvaneScheduleItem as unknown as RecordStore;
export const dayStore = appClient.entities.TourvaneTourDate as unknown as RecordStore;

/** Calls `send-push`; a refusal fails with the backend's error text. */
export async function invokeSendPush(body: Record<string, unknown>): Promise<{ total?: number; note?: string } | null> {
  const { data, error } = await remoteActions.invoke<{ total?: number; note?: string }>('send-push', body, 'Sending the broadcast');
  if (error) throw new Error(error.message || 'Failed to send broadcast');
  return data;
}
