// The report the recovery screen copies for support: what the device holds about the last sign-in.
import { AUTH_BACKUP_KEY } from './homeKeys';

export function storedSessionKeyCount(storage: Storage): number {
  let count = 0;
  for (let index = 0; index < storage.length; index++) if (storage.key(index)?.startsWith('sb-')) count++;
  return count;
}

export function recoveryDiagnostics(profiles: { count: number; sample: string | null }, now: Date): string {
  const sessionKeys = storedSessionKeyCount(localStorage);
  return JSON.stringify(
    {
      capturedAt: now.toISOString(),
      userAgent: navigator.userAgent,
      online: navigator.onLine,
      location: window.location.href,
      indexedDb: { profiles },
      localStorage: {
        authBackup: localStorage.getItem(AUTH_BACKUP_KEY) ? 'present' : 'missing',
        supabaseSession: sessionKeys > 0 ? `${sessionKeys} sb-* keys` : 'none',
        explicitLogout: localStorage.getItem('explicit_logout'),
      },
    },
    null,
    2,
  );
}
