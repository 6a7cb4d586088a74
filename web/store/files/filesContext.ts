// What the upload queue and the image cache need from their surroundings: the local store, the connection
// verdict, the uploader, the record writer and the browser's fetch and object addresses. Start-up uses the
// real ones; tests hand in fakes or a store of their own.
import type { StorageAdapter } from '../adapters/contract';
import { storeBackend } from '../backendPorts';
import { createEntityApi } from '../entities';
import { activeAdapter, hasLocalTable } from '../offlineDb';
import { settable } from '../settable';
import { uploadFileToStorage, type UploadAnswer } from './storageUpload';

export interface FileServices {
  /** The local store in use, opened. */
  store: () => Promise<StorageAdapter>;
  /** Whether the local store has a table of that name. */
  hasTable: (table: string) => boolean;
  /** May we talk to the network now (developer switch, device flag, last reachability verdict)? */
  canReachNetwork: () => boolean;
  /** Stores a file in the backend's "uploads" bucket. */
  uploadFile: (args: { file: File }) => Promise<UploadAnswer>;
  /** Writes `changes` into a record through the entity interface of its table. */
  updateRecord: (table: string, id: string, changes: Record<string, unknown>) => Promise<unknown>;
  fetch: (input: string, init?: RequestInit) => Promise<Response>;
  /** A page-local address for a blob. */
  objectUrl: (blob: Blob) => string;
}

const defaults: FileServices = {
  store: activeAdapter,
  hasTable: hasLocalTable,
  canReachNetwork: () => storeBackend().canReachNetwork(),
  uploadFile: uploadFileToStorage,
  updateRecord: (table, id, changes) => createEntityApi(table).update(id, changes),
  fetch: (input, init) => fetch(input, init),
  objectUrl: (blob) => URL.createObjectURL(blob),
};

const services = settable(defaults);

export const configureFileServices = services.configure;
export const fileServices = services.current;
export const resetFileServices = services.reset;
