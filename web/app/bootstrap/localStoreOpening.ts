// On the desktop the first page waits for the local store, but never longer than the safety limit:
// a store that hangs must not keep the window blank.

export const LOCAL_STORE_SAFETY_LIMIT_MS = 3000;

export interface LocalStoreOpeningCallbacks {
  /** Called once: the store opened, failed, or the limit passed, whichever came first. */
  onReady(): void;
  /** The opening failed (also when that happens after the limit); the message is kept as a warning. */
  onFailure(message: string): void;
}

/** Starts opening the store against the limit. Answers a function that silences every later callback. */
export function openLocalStoreWithin(
  open: () => Promise<unknown>,
  callbacks: LocalStoreOpeningCallbacks,
  limitMs = LOCAL_STORE_SAFETY_LIMIT_MS,
): () => void {
  let live = true;
  let ready = false;
  const becomeReady = () => {
    if (!live || ready) return;
    ready = true;
    callbacks.onReady();
  };
  const timer = setTimeout(() => {
    if (!live || ready) return;
    console.warn('[App] SQLite init safety timeout — proceeding anyway');
    becomeReady();
  }, limitMs);

  open().then(
    () => {
      clearTimeout(timer);
      becomeReady();
    },
    (error: unknown) => {
      console.error('[App] Failed to initialize database:', error);
      clearTimeout(timer);
      if (!live) return;
      callbacks.onFailure(error instanceof Error ? error.message : String(error));
      becomeReady();
    },
  );

  return () => {
    live = false;
    clearTimeout(timer);
  };
}
