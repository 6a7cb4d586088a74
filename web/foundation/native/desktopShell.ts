// Typed door to the desktop shell's native services. The shell injects its bridge object into every
// page before the first script runs; nothing else in the front end touches that object.
//
// Every call is named by a command key "plugin:<service>|<command>" and answers a promise that
// resolves with the command's JSON result (or an ArrayBuffer for raw bytes) and rejects with the
// service's error text.
import ipcNames from '../../../context/ipc-names.json';

export interface ShellInternals {
  invoke(cmd: string, args?: unknown, options?: { headers?: Record<string, string> }): Promise<unknown>;
  transformCallback(fn?: (value: unknown) => void, once?: boolean): number;
  unregisterCallback?(id: number): void;
  convertFileSrc(path: string, protocol?: string): string;
}

function internals(): ShellInternals | undefined {
  if (typeof window === 'undefined') return undefined;
  const candidate = (window as unknown as Record<string, unknown>)[ipcNames.internalsObject];
  if (!candidate || typeof (candidate as ShellInternals).invoke !== 'function') return undefined;
  return candidate as ShellInternals;
}

/** True inside the desktop shell (its bridge object is present in the page). */
export function isDesktop(): boolean {
  return internals() !== undefined;
}

/** The error text of a native rejection: the shell rejects with plain text, other failures are errors. */
export function nativeErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error);
  } catch {
    return String(error);
  }
}

/** Calls one native command. Outside the shell it rejects at once, so browser paths never hang. */
export async function invoke<T>(
  cmd: string,
  args?: Record<string, unknown> | ArrayBuffer | Uint8Array,
  options?: { headers?: Record<string, string> },
): Promise<T> {
  const bridge = internals();
  if (!bridge) throw new Error(`Native command ${cmd} is only available in the desktop app`);
  return (await bridge.invoke(cmd, args ?? {}, options)) as T;
}

export function convertFileSrc(path: string, protocol?: string): string {
  const bridge = internals();
  if (!bridge) return path;
  return bridge.convertFileSrc(path, protocol);
}

// ---------------------------------------------------------------------------------------------
// Channels: a stream of messages that a long native command (the update download) pushes to the
// page. Messages arrive with an index and are passed on strictly in order; an early one waits.

interface ChannelDelivery {
  index: number;
  message?: unknown;
  end?: boolean;
}

export class Channel<T> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};
  #nextIndex = 0;
  #early = new Map<number, unknown>();
  #endIndex: number | undefined;

  constructor(onmessage?: (message: T) => void) {
    if (onmessage) this.onmessage = onmessage;
    const bridge = internals();
    if (!bridge) throw new Error('Native channels are only available in the desktop app');
    this.id = bridge.transformCallback((value) => this.#deliver(value as ChannelDelivery), false);
  }

  #deliver(delivery: ChannelDelivery): void {
    if (delivery.end) {
      if (delivery.index === this.#nextIndex) this.#close();
      else this.#endIndex = delivery.index;
      return;
    }
    this.#early.set(delivery.index, delivery.message);
    while (this.#early.has(this.#nextIndex)) {
      const message = this.#early.get(this.#nextIndex);
      this.#early.delete(this.#nextIndex);
      this.#nextIndex += 1;
      this.onmessage(message as T);
    }
    if (this.#endIndex === this.#nextIndex) this.#close();
  }

  #close(): void {
    internals()?.unregisterCallback?.(this.id);
  }

  // The bridge serialises a channel argument as its text form.
  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

// ---------------------------------------------------------------------------------------------
// SQL service

export interface SqlExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export type SqlValue = string | number | null;

/** One statement run once per row of values, in a batch. */
export interface SqlBatchStatement {
  query: string;
  rows: SqlValue[][];
}

/** One row's outcome in a batch: [rowsAffected, lastInsertId], or the error text of a row that failed alone. */
export type SqlBatchRowResult = [number, number] | string;

/** The request header naming a bulk write's database (percent-encoded), as the shell reads it. */
export const SQL_DATABASE_HEADER = 'sql-database';

/** A bulk write's arguments as the shell takes them: the bytes of their JSON text. */
export function encodeSqlBatch(db: string, statements: SqlBatchStatement[]): Uint8Array {
  return new TextEncoder().encode(JSON.stringify({ db, statements }));
}

export const sql = {
  load: (db: string) => invoke<string>('plugin:sql|load', { db }),
  async execute(db: string, query: string, values: SqlValue[] = []): Promise<SqlExecuteResult> {
    const answer = await invoke<[number, number] | SqlExecuteResult>('plugin:sql|execute', { db, query, values });
    if (Array.isArray(answer)) return { rowsAffected: answer[0], lastInsertId: answer[1] };
    return answer;
  },
  select: <Row = Record<string, unknown>>(db: string, query: string, values: SqlValue[] = []) =>
    invoke<Row[]>('plugin:sql|select', { db, query, values }),
  close: (db?: string) => invoke<boolean>('plugin:sql|close', db === undefined ? {} : { db }),
  /** Every statement's rows in one transaction; answers, per statement, one result per row. */
  // Sent as the bytes of the JSON text: the web view hands a large binary body to the shell several times
  // faster than the same text.
  // `encoded` is the batch as `encodeSqlBatch` gives it, when the caller made it ahead of time. The header names
  // the database too, so the shell reads the text on that database's own thread rather than its main thread.
  executeBatch: (db: string, statements: SqlBatchStatement[], encoded: Uint8Array = encodeSqlBatch(db, statements)) =>
    invoke<SqlBatchRowResult[][]>('plugin:sql|execute_batch', encoded, { headers: { [SQL_DATABASE_HEADER]: encodeURIComponent(db) } }),
};

// ---------------------------------------------------------------------------------------------
// Dialogs

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export type DialogKind = 'info' | 'warning' | 'error';

export const dialog = {
  save: (options: { defaultPath?: string; filters?: DialogFilter[] }) =>
    invoke<string | null>('plugin:dialog|save', { options }),
  confirm: (
    message: string,
    options: { title?: string; kind?: DialogKind; okButtonLabel?: string; cancelButtonLabel?: string } = {},
  ) => invoke<boolean>('plugin:dialog|confirm', { message, ...options }),
  message: (message: string, options: { title?: string; kind?: DialogKind; okButtonLabel?: string } = {}) =>
    invoke<unknown>('plugin:dialog|message', { message, ...options }),
};

// ---------------------------------------------------------------------------------------------
// Files

function toBytes(data: ArrayBuffer | Uint8Array | string): Uint8Array {
  if (typeof data === 'string') return new TextEncoder().encode(data);
  return data instanceof Uint8Array ? data : new Uint8Array(data);
}

export const fs = {
  /** Creates or replaces the whole file. The bytes travel as the request body, the path as a header. */
  writeFile: (path: string, data: ArrayBuffer | Uint8Array | string) =>
    invoke<null>('plugin:fs|write_file', toBytes(data), {
      headers: { path: encodeURIComponent(path), options: '{}' },
    }),
  async readFile(path: string): Promise<Uint8Array> {
    const answer = await invoke<ArrayBuffer | number[]>('plugin:fs|read_file', { path });
    return answer instanceof ArrayBuffer ? new Uint8Array(answer) : Uint8Array.from(answer);
  },
  mkdir: (path: string, options: { recursive?: boolean } = {}) => invoke<null>('plugin:fs|mkdir', { path, options }),
};

// ---------------------------------------------------------------------------------------------
// Paths: the shell names its base folders by number.

export const BaseDirectory = { Download: 7, AppLocalData: 15 } as const;

export const path = {
  resolveDirectory: (directory: number, relative?: string) =>
    invoke<string>('plugin:path|resolve_directory', relative === undefined ? { directory } : { directory, path: relative }),
  downloadDir: () => path.resolveDirectory(BaseDirectory.Download),
  appLocalDataDir: () => path.resolveDirectory(BaseDirectory.AppLocalData),
  join: (...paths: string[]) => invoke<string>('plugin:path|join', { paths }),
};

// ---------------------------------------------------------------------------------------------
// Opening addresses and files with the system

export const opener = {
  openUrl: (url: string) => invoke<null>('plugin:opener|open_url', { url }),
  openPath: (filePath: string) => invoke<null>('plugin:opener|open_path', { path: filePath }),
};

export const shell = {
  open: (address: string) => invoke<null>('plugin:shell|open', { path: address }),
};

// ---------------------------------------------------------------------------------------------
// Notifications

export const notification = {
  isPermissionGranted: () => invoke<boolean>('plugin:notification|is_permission_granted'),
  requestPermission: () => invoke<'granted' | 'denied' | 'prompt' | 'default'>('plugin:notification|request_permission'),
  notify: (options: { title: string; body?: string }) => invoke<null>('plugin:notification|notify', { options }),
};

// ---------------------------------------------------------------------------------------------
// Self-update and process control

export interface UpdateDescription {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export const updater = {
  check: () => invoke<UpdateDescription | null>('plugin:updater|check', {}),
  downloadAndInstall(rid: number, onEvent: (event: DownloadEvent) => void): Promise<null> {
    const channel = new Channel<DownloadEvent | string>((message) => {
      // Small messages may arrive as the JSON text itself.
      if (typeof message === 'string') {
        try {
          onEvent(JSON.parse(message) as DownloadEvent);
        } catch {
          // not an event
        }
        return;
      }
      onEvent(message);
    });
    return invoke<null>('plugin:updater|download_and_install', { rid, onEvent: channel });
  },
};

export const processControl = {
  relaunch: () => invoke<null>('plugin:process|restart'),
};

// ---------------------------------------------------------------------------------------------
// Credential store: the operating system's protected storage for the session tokens. The shell
// grants it only to the application's own pages.

export const credentials = {
  get: (service: string, account: string) => invoke<string | null>('plugin:credentials|get', { service, account }),
  set: (service: string, account: string, value: string) =>
    invoke<null>('plugin:credentials|set', { service, account, value }),
  delete: (service: string, account: string) => invoke<null>('plugin:credentials|delete', { service, account }),
};
