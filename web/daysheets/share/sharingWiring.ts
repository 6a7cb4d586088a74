// The real backend behind the day-sheet sharing tools: the share function's address and the signed-in
// user's token, the templates' record store, and `send-push` through the backend client.
import { settings } from '../../foundation/settings';
import { ensureValidSession } from '../../backend/client';
import { appClient, supabase } from '../../app/wiring/appClient';
import type { RecordStore } from '../daySheetServices';
import type { ShareCallSettings } from './shareRequest';

export const shareCallSettings: ShareCallSettings = {
  backendUrl: settings.backendUrl,
  publicKey: settings.backendPublicKey,
  accessToken: async () => (await ensureValidSession())?.access_token ?? null,
};

export const templateStore = appClient.entities.TourvaneDaySheetTemplate as unknown as RecordStore;
export const scheduleStore = appClient.entities.TourvaneScheduleItem as unknown as RecordStore;
export const dayStore = appClient.entities.TourvaneTourDate as unknown as RecordStore;

/** Calls `send-push`; a refusal fails with the backend's error text. */
export async function invokeSendPush(body: Record<string, unknown>): Promise<{ total?: number; note?: string } | null> {
  const { data, error } = await supabase.functions.invoke('send-push', { body });
  if (!error) return data as { total?: number; note?: string } | null;
  const context = (error as { context?: Response }).context;
  const answer = context && typeof context.json === 'function' ? ((await context.json().catch(() => null)) as { error?: string } | null) : null;
  throw new Error(answer?.error || error.message || 'Failed to send broadcast');
}
