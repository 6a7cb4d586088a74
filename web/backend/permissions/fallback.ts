// The two patterns shared by the membership services: read through the local store and ask the backend
// only when that fails while online; write through the entity interface and, when that fails, write to
// the backend directly while online or refuse with the "... requires internet connection" message.
import { dataOrThrow, type BackendAnswer } from './backendTables';
import { online } from './dependencies';

/** Marks a read that could not be answered (the local read failed while offline). */
export const UNAVAILABLE = Symbol('unavailable');

export async function localThenBackend<T>(local: () => Promise<T>, backend: () => Promise<T>): Promise<T | typeof UNAVAILABLE> {
  try {
    return await local();
  } catch {
    if (!online()) return UNAVAILABLE;
    return backend();
  }
}

export async function storeThenBackend(storeWrite: () => Promise<unknown>, offlineMessage: string, backendWrite: () => Promise<BackendAnswer<unknown>>): Promise<void> {
  try {
    await storeWrite();
    return;
  } catch (error) {
    if (!online()) throw new Error(offlineMessage, { cause: error });
    console.warn('[Permissions] Local write failed, writing to the backend directly:', error instanceof Error ? error.message : error);
  }
  dataOrThrow(await backendWrite());
}

/** First row of a backend select, or throws its error. */
export async function firstRow<T extends Record<string, unknown>>(answer: Promise<BackendAnswer<T[]>>): Promise<T | null> {
  return dataOrThrow(await answer)?.[0] ?? null;
}

export function requireOnline(message: string): void {
  if (!online()) throw new Error(message);
}
