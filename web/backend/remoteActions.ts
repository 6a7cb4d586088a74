// The one door through which page code reaches the backend for what is online by nature: a procedure that must
// answer now, an edge function (sending mail, a lookup), a file in storage, a read the device keeps no copy of, a
// row that must never be kept on the device. Record writes do not come here: they go through the store's entity
// interface (queued, offline-safe, a refusal kept with its reason).
//
// One policy for every action, so that the page says what happened:
// - offline (the platform reports no network): nothing is sent; the error says "<what> requires internet connection";
// - the request never got an answer: the error says the server could not be reached;
// - the backend refused: the error carries the backend's own reason (message and code);
// - otherwise `data` is the backend's confirmed answer. Nothing here throws; `orThrow` turns an answer into a value
//   or a thrown `RemoteActionError` for callers that propagate failures.
import type { Session } from '@supabase/supabase-js';
import { createSupabaseRemote } from '../store/remoteSupabase';
import type { RemoteQuery, Row } from '../store/remote';
import { describeFailure, isNetworkAbort } from '../store/sync/failures';
import { EDGE_FUNCTIONS_OFFLINE_MESSAGE, ensureValidSession, functionRefusalText, supabase } from './client';
import { deviceReportsOnline, isForcedOffline } from './forceOffline';

export { EDGE_FUNCTIONS_OFFLINE_MESSAGE } from './client';

export type ActionFailure = 'offline' | 'unreachable' | 'refused';

/** Offline as every action reads it: the platform's flag, or the developer switch that simulates being offline. */
function offline(): boolean {
  return !deviceReportsOnline() || isForcedOffline();
}

export class RemoteActionError extends Error {
  readonly reason: ActionFailure;
  readonly code?: string;
  readonly status?: number;

  constructor(reason: ActionFailure, message: string, code?: string, status?: number) {
    super(message);
    this.name = 'RemoteActionError';
    this.reason = reason;
    this.code = code;
    this.status = status;
  }
}

export interface ActionAnswer<T> {
  data: T | null;
  error: RemoteActionError | null;
}

/** The sentence an action that needs the network answers offline, e.g. "Sending the e-mail requires internet connection". */
export function offlineText(what: string): string {
  return what + ' requires internet connection';
}

export function unreachableText(what: string): string {
  return what + ' failed: the server could not be reached. Try again when the connection is back.';
}

/** Any failure as the action's error: a request that got no answer, or the backend's refusal with its reason. */
export function actionError(what: string, error: unknown): RemoteActionError {
  if (error instanceof RemoteActionError) return error;
  const failure = describeFailure(error);
  const name = error && typeof error === 'object' ? String((error as { name?: unknown }).name ?? '') : '';
  const noAnswer = isNetworkAbort(failure) || /FetchError|StorageUnknownError|FunctionsRelayError/.test(name) || failure.status === 0;
  if (noAnswer) return new RemoteActionError('unreachable', unreachableText(what), failure.code, failure.status);
  return new RemoteActionError('refused', failure.message, failure.code, failure.status);
}

/**
 * The reason a refusal gives: an edge function's reply body says it (`error` or `message`, an unset service as the
 * sentence naming its setting) better than the client's "non-2xx status code"; otherwise the error's own message.
 */
async function refusalOf(what: string, error: unknown): Promise<RemoteActionError> {
  const failed = actionError(what, error);
  const said = failed.reason === 'refused' ? await functionRefusalText(error) : null;
  return said ? new RemoteActionError('refused', said, failed.code, failed.status) : failed;
}

function failedWith(what: string, failed: RemoteActionError): { data: null; error: RemoteActionError } {
  console.warn('[RemoteAction] ' + what + ': ' + failed.reason + ': ' + failed.message);
  return { data: null, error: failed };
}

/**
 * Runs one action under the policy: refused at once offline, and every answer or thrown failure read the same way.
 * `run` answers the backend client's {data, error}.
 */
export async function act<T>(what: string, run: () => PromiseLike<{ data: unknown; error: unknown }>): Promise<ActionAnswer<T>> {
  if (offline()) return { data: null, error: new RemoteActionError('offline', offlineText(what)) };
  try {
    const { data, error } = await run();
    if (error) return failedWith(what, await refusalOf(what, error));
    return { data: (data ?? null) as T | null, error: null };
  } catch (error) {
    return failedWith(what, actionError(what, error));
  }
}

/** The answer's data, or its error thrown. */
export function orThrow<T>(answer: ActionAnswer<T>): T | null {
  if (answer.error) throw answer.error;
  return answer.data;
}

const tables = createSupabaseRemote(supabase);

export interface UploadOptions {
  contentType?: string;
  upsert?: boolean;
}

export const remoteActions = {
  /**
   * For work that writes records and then needs the network to finish (a thread with its first mail): the offline
   * error to answer before anything is written, or null when the device is online.
   */
  needsConnection(what: string): RemoteActionError | null {
    return offline() ? new RemoteActionError('offline', offlineText(what)) : null;
  },

  /** A remote procedure that must answer now. */
  call<T = unknown>(procedure: string, args: Record<string, unknown> = {}, what = 'This action'): Promise<ActionAnswer<T>> {
    return act<T>(what, () => supabase.rpc(procedure, args));
  },

  /**
   * An edge function. Offline it answers the edge functions' own offline error; a refusal for an unset service
   * names the setting (as `appClient.functions.invoke`).
   */
  invoke<T = unknown>(name: string, body: unknown = {}, what = 'This action'): Promise<ActionAnswer<T>> {
    if (offline()) return Promise.resolve({ data: null, error: new RemoteActionError('offline', EDGE_FUNCTIONS_OFFLINE_MESSAGE) });
    return act<T>(what, () => supabase.functions.invoke(name, { body: body as Record<string, unknown> }));
  },

  /** Rows the device keeps no copy of (made on the backend by others, or never kept locally). */
  read<T = Row>(table: string, query: RemoteQuery = {}, what = 'Loading'): Promise<ActionAnswer<T[]>> {
    return act<T[]>(what, () => tables.select(table, query));
  },

  /** Zero or one such row by id. */
  readOne<T = Row>(table: string, id: string, columns = '*', what = 'Loading'): Promise<ActionAnswer<T>> {
    return act<T>(what, () => tables.maybeSingle(table, id, columns));
  },

  /** Inserts or replaces a row that must never be kept on the device; answers the row as saved. */
  saveUnkeptRow<T = Row>(table: string, row: Row, columns = '*', what = 'Saving'): Promise<ActionAnswer<T>> {
    return act<T>(what, () => supabase.from(table).upsert(row).select(columns).single());
  },

  /** Deletes the rows matching every field of `where`, of a table the device keeps no copy of. */
  deleteUnkeptRows(table: string, where: Record<string, string>, what = 'Deleting'): Promise<ActionAnswer<null>> {
    return act<null>(what, () => {
      let request = supabase.from(table).delete();
      for (const [field, value] of Object.entries(where)) request = request.eq(field, value);
      return request;
    });
  },

  upload(bucket: string, path: string, body: Blob | ArrayBuffer, options: UploadOptions = {}, what = 'File upload'): Promise<ActionAnswer<{ path: string }>> {
    return act(what, () => supabase.storage.from(bucket).upload(path, body, options));
  },

  signedUrl(bucket: string, path: string, seconds: number, what = 'Opening the file'): Promise<ActionAnswer<{ signedUrl: string }>> {
    return act(what, () => supabase.storage.from(bucket).createSignedUrl(path, seconds));
  },

  download(bucket: string, path: string, what = 'Downloading the file'): Promise<ActionAnswer<Blob>> {
    return act(what, () => supabase.storage.from(bucket).download(path));
  },

  /** The address of a file in a public bucket (no request is made). */
  publicUrl(bucket: string, path: string): string {
    return supabase.storage.from(bucket).getPublicUrl(path).data.publicUrl;
  },

  /**
   * Calls `onRow` with each row inserted into `table` that this user may read, on a channel of its own name;
   * answers the function that closes the channel.
   */
  watchInserts(channel: string, table: string, onRow: (row: Row) => void): () => void {
    const opened = supabase
      .channel(channel)
      .on('postgres_changes' as never, { event: 'INSERT', schema: 'public', table }, (payload: { new: Row }) => onRow(payload.new))
      .subscribe();
    return () => void supabase.removeChannel(opened);
  },

  /**
   * The integrations core (documents/integrations) keeps the texts the system gives for its own services (" requires
   * internet connection", "AI features require internet connection") and reads a function's reply body itself: it
   * gets the client's function and storage transport as they are, and applies its policy on top.
   */
  integrationsTransport: {
    functions: () => supabase.functions,
    bucket: (name: string) => supabase.storage.from(name),
  },

  /** The realtime change feeds (read only): open a channel by name, close it. */
  realtime: {
    channel: (name: string) => supabase.channel(name),
    removeChannel: (channel: ReturnType<typeof supabase.channel>) => supabase.removeChannel(channel),
  },

  /** The signed-in session, refreshed when it is about to expire; null without one. */
  session(): Promise<Session | null> {
    return ensureValidSession();
  },

  /** The session as stored on this device, without asking the backend. */
  async storedSession(): Promise<Session | null> {
    return (await supabase.auth.getSession()).data.session;
  },

  async accessToken(): Promise<string | null> {
    return (await ensureValidSession())?.access_token ?? null;
  },
};

export type RemoteActions = typeof remoteActions;
