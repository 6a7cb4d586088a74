// Local storage that never throws: a blocked or full storage (private mode, quota) costs at most a repeated
// step (a second copy check, an earlier re-sync), never the operation that wanted to note something.

export function storageGet(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function storageSet(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch (error) {
    console.warn('[OfflineDB] Could not write ' + key + ' to local storage:', error instanceof Error ? error.message : String(error));
  }
}

export function storageRemove(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Nothing stored can be left behind by a storage that cannot be reached.
  }
}
