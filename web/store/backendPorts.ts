// The backend as the entity interface and the sync engine reach it: the table port, the reachability test, the
// session check and the file storage. Wired once at start-up (app/wiring/appClient.ts); tests hand in fakes.
import type { RemoteTables } from './remote';
import { settable } from './settable';

/** One bucket of the backend's file storage. */
export interface StorageBucketApi {
  upload(
    path: string,
    body: ArrayBuffer | Blob,
    options: { contentType: string; upsert: boolean },
  ): Promise<{ error: { message: string } | null }>;
  createSignedUrl(path: string, seconds: number): Promise<{ data: { signedUrl: string } | null; error: { message: string } | null }>;
  download(path: string): Promise<{ data: Blob | null; error: { message: string } | null }>;
}

export interface StoreBackend {
  remote: RemoteTables;
  /** May we talk to the backend now (developer switch, device flag, last reachability verdict)? */
  canReachNetwork: () => boolean;
  /** A session that will not expire within the next minute, or null. */
  ensureValidSession: () => Promise<unknown>;
  /** The platform's online flag. */
  isOnline: () => boolean;
  /** A bucket of the file storage. */
  bucket: (name: string) => StorageBucketApi;
}

const unwired = (): never => {
  throw new Error('The store backend is not configured');
};

const unwiredRemote: RemoteTables = {
  select: unwired,
  single: unwired,
  maybeSingle: unwired,
  insert: unwired,
  upsert: unwired,
  insertMany: unwired,
  removeMany: unwired,
  updateMany: unwired,
  update: unwired,
  remove: unwired,
  deletedSince: unwired,
  subscribe: unwired,
  currentUserId: async () => null,
};

const defaults: StoreBackend = {
  remote: unwiredRemote,
  canReachNetwork: () => false,
  ensureValidSession: async () => null,
  isOnline: () => typeof navigator === 'undefined' || navigator.onLine !== false,
  bucket: unwired,
};

const backend = settable(defaults);

export const configureStoreBackend = backend.configure;
export const storeBackend = backend.current;
export const resetStoreBackend = backend.reset;
