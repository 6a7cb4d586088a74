// What the integrations need from their surroundings: the online flag, the session, the HTTP fetch and the
// storage client. Start-up uses the real ones; tests hand in fakes or point them at a local server.
import { settings } from '../../foundation/settings';
import { backendFetch } from '../backendFetch';
import { supabase } from '../client';
import { remoteActions } from '../remoteActions';
import { deviceReportsOnline, isForcedOffline } from '../forceOffline';
import type { StorageBucketApi } from '../../store/backendPorts';
import { settable } from '../../store/settable';

export type { StorageBucketApi };

/** A bucket of the backend client's file storage, as the store and the integrations use it. */
export function storageBucket(name: string): StorageBucketApi {
  return supabase.storage.from(name) as unknown as StorageBucketApi;
}

export interface IntegrationServices {
  /** False when the platform reports the device offline (or the developer switch forces it). */
  isOnline: () => boolean;
  /** A session that does not expire within the next minute (refreshed when needed), or null. */
  session: () => Promise<{ access_token: string } | null>;
  fetch: (input: string, init?: RequestInit) => Promise<Response>;
  bucket: (name: string) => StorageBucketApi;
  backendUrl: () => string;
  backendPublicKey: () => string;
}

const defaults: IntegrationServices = {
  isOnline: () => deviceReportsOnline() && !isForcedOffline(),
  session: () => remoteActions.session(),
  fetch: (input, init) => backendFetch(input, init),
  bucket: storageBucket,
  backendUrl: () => settings.backendUrl.replace(/\/+$/, ''),
  backendPublicKey: () => settings.backendPublicKey,
};

const services = settable(defaults);

export const configureIntegrations = services.configure;
export const integrationServices = services.current;
export const resetIntegrations = services.reset;
