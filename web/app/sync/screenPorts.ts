// What the synchronisation screens need from the page around them besides the engine: the reachability probe,
// the plain message, the clipboard and the support address. Start-up keeps the defaults; tests replace them.
import { checkBackendReachable, getLastReachability } from '../../backend/reachability';
import { settings } from '../../foundation/settings';
import { settable } from '../../store/settable';
import { showOutcome } from '../../foundation/feedback/outcomeToast';

export interface SyncScreenPorts {
  /** Asks whether the backend answers (the shared verdict, probing when it is stale). */
  checkReachable: () => Promise<boolean>;
  /** The last reachability verdict, or null before the first one. */
  lastReachability: () => boolean | null;
  /** A plain message; on the desktop the shell turns `alert` into its native message panel. */
  showMessage: (text: string) => void;
  /** Copies text to the clipboard; answers whether it worked. */
  copyText: (text: string) => Promise<boolean>;
  supportEmail: () => string;
}

async function copyToClipboard(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

const ports = settable<SyncScreenPorts>({
  checkReachable: () => checkBackendReachable(),
  lastReachability: getLastReachability,
  showMessage: showOutcome,
  copyText: copyToClipboard,
  supportEmail: () => settings.supportInboxEmail,
});

export const syncScreenPorts = ports.current;
export const configureSyncScreenPorts = ports.configure;
export const resetSyncScreenPorts = ports.reset;
