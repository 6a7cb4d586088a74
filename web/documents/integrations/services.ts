// What the integrations need from their surroundings: the online flag, the session, the HTTP fetch and the
// storage client. Start-up uses the real ones; tests hand in fakes or point them at a local server.
import { settings } from '../../foundation/settings';
import { backendFetch } from '../../backend/backendFetch';
import { remoteActions } from '../../backend/remoteActions';
import { deviceReportsOnline, isForcedOffline } from '../../backend/forceOffline';
import { settable } from '../../store/settable';

/** The part of the backend's storage client the documents subsystem uses. */
export interface StorageBucketApi {
  upload(
    path: string,
    body: ArrayBuffer | Blob,
    options: { contentType: string; upsert: boolean },
  ): Promise<{ error: { message: string } | null }>;
  createSignedUrl(path: string, seconds: number): Promise<{ data: { signedUrl: string } | null; error: { message: string } | null }>;
  download(path: string): Promise<{ data: Blob | null; error: { message: string } | null }>;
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
  bucket: (name) => remoteActions.integrationsTransport.bucket(name) as unknown as StorageBucketApi,
  backendUrl: () => settings.backendUrl.replace(/\/+$/, ''),
  backendPublicKey: () => settings.backendPublicKey,
};

const services = settable(defaults);

export const configureIntegrations = services.configure;
export const integrationServices = services.current;
export const resetIntegrations = services.reset;
