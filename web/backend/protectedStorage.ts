// Protected storage for session tokens. In the desktop app the tokens live in the operating system's
// credential store (reached through the shell's credentials service); in a browser, and when the
// credential store cannot be reached, they live in memory for this run only. They are never written
// to local storage, the local database or a log.
import { credentials, isDesktop, nativeErrorText } from '../foundation/native/desktopShell';

/** The shape the backend client expects of its session storage (asynchronous form). */
export interface ProtectedStorage {
  getItem(key: string): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
}

export const CREDENTIAL_SERVICE = 'com.tourvane.desktop';

export interface ProtectedStorageBackend {
  get(service: string, account: string): Promise<string | null>;
  set(service: string, account: string, value: string): Promise<unknown>;
  delete(service: string, account: string): Promise<unknown>;
}

export interface ProtectedStorageOptions {
  /** Whether the credential store should be used (the desktop shell is present). */
  credentialStoreWanted?: () => boolean;
  backend?: ProtectedStorageBackend;
}

export function createProtectedStorage(options: ProtectedStorageOptions = {}): ProtectedStorage {
  const credentialStoreWanted = options.credentialStoreWanted ?? isDesktop;
  const backend = options.backend ?? credentials;
  // Read-through copy: the backend client reads its session often, and a native round trip each time
  // would be wasted. It also carries the tokens for the run when the credential store fails.
  const memory = new Map<string, string | null>();
  let storeFailed = false;

  function storeUsable(): boolean {
    return !storeFailed && credentialStoreWanted();
  }

  function giveUpOnStore(error: unknown): void {
    if (storeFailed) return;
    storeFailed = true;
    console.warn(
      '[Auth] Credential store unavailable; session tokens stay in memory for this run:',
      nativeErrorText(error),
    );
  }

  return {
    async getItem(key) {
      if (memory.has(key)) return memory.get(key) ?? null;
      if (!storeUsable()) return null;
      try {
        const value = await backend.get(CREDENTIAL_SERVICE, key);
        const text = typeof value === 'string' ? value : null;
        memory.set(key, text);
        return text;
      } catch (error) {
        giveUpOnStore(error);
        return null;
      }
    },
    async setItem(key, value) {
      memory.set(key, value);
      if (!storeUsable()) return;
      try {
        await backend.set(CREDENTIAL_SERVICE, key, value);
      } catch (error) {
        giveUpOnStore(error);
      }
    },
    async removeItem(key) {
      memory.set(key, null);
      // Tried even after the store failed once this run: tokens of an earlier run may still sit there,
      // and a sign-out must not leave them for the next start to pick up.
      if (!credentialStoreWanted()) return;
      try {
        await backend.delete(CREDENTIAL_SERVICE, key);
      } catch (error) {
        giveUpOnStore(error);
      }
    },
  };
}

/** The one protected storage of the page. */
export const protectedStorage: ProtectedStorage = createProtectedStorage();
