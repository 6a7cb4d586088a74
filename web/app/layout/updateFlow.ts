// The self-update steps behind the update banner, apart from React: check, download with progress,
// install, relaunch. The banner only renders the state these steps report.

export interface AvailableUpdate {
  rid: number;
  version: string;
  date: string | null;
  body: string | null;
}

export type DownloadProgressEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** The native updater and process control as the banner needs them (web/foundation/native/desktopShell.ts satisfies it). */
export interface UpdaterPort {
  check(): Promise<AvailableUpdate | null>;
  downloadAndInstall(rid: number, onEvent: (event: DownloadProgressEvent) => void): Promise<unknown>;
  relaunch(): Promise<unknown>;
}

/** Counts downloaded bytes against the announced size; 0 % while the size is unknown. */
export function createProgressCounter(onPercent: (percent: number) => void): (event: DownloadProgressEvent) => void {
  let total = 0;
  let downloaded = 0;
  return (event) => {
    if (event.event === 'Started') {
      total = event.data.contentLength ?? 0;
      downloaded = 0;
    } else if (event.event === 'Progress') {
      downloaded += event.data.chunkLength;
    } else {
      return;
    }
    onPercent(total > 0 ? Math.round((downloaded / total) * 100) : 0);
  };
}

/** The first check: the update to offer, or null when there is none or the updater is not available. */
export async function checkForUpdate(updater: UpdaterPort): Promise<AvailableUpdate | null> {
  try {
    const update = await updater.check();
    return update && update.version ? update : null;
  } catch (error) {
    console.warn('[Updater] Not available:', error instanceof Error ? error.message : String(error));
    return null;
  }
}

/**
 * "Update Now": checks again, downloads and installs, then relaunches. Answers "relaunching" when the
 * relaunch was asked for, "none" when the second check found nothing, "failed" when any step failed.
 */
export async function installUpdate(
  updater: UpdaterPort,
  onPercent: (percent: number) => void,
): Promise<'relaunching' | 'none' | 'failed'> {
  try {
    const update = await updater.check();
    if (!update) return 'none';
    await updater.downloadAndInstall(update.rid, createProgressCounter(onPercent));
    await updater.relaunch();
    return 'relaunching';
  } catch (error) {
    console.error('[Updater] Update failed:', error instanceof Error ? error.message : String(error));
    return 'failed';
  }
}
