// What the header's synchronisation pill shows, decided from the engine's status and the reachability verdict.
import { pluralS } from './plural';

export type PillKind = 'failed' | 'offline' | 'syncing' | 'queued';

export interface PillState {
  kind: PillKind;
  label: string;
}

export interface PillInputs {
  failed: number;
  pending: number;
  syncing: boolean;
  reachable: boolean;
}

/**
 * Failures come first (they need the user even offline), then being offline, then a running drain, then a
 * waiting queue. Nothing to tell answers null and the pill is hidden.
 */
export function pillState({ failed, pending, syncing, reachable }: PillInputs): PillState | null {
  if (failed > 0) return { kind: 'failed', label: failed + ' sync failure' + pluralS(failed) };
  if (!reachable) return { kind: 'offline', label: pending > 0 ? 'Offline · ' + pending + ' queued' : 'Offline' };
  if (syncing) return { kind: 'syncing', label: pending > 0 ? 'Syncing (' + pending + ')' : 'Syncing…' };
  if (pending > 0) return { kind: 'queued', label: pending + ' queued' };
  return null;
}

const COLOURS: Record<PillKind, { light: string; dark: string }> = {
  offline: { light: 'bg-amber-100 text-amber-800 border-amber-300', dark: 'bg-amber-500/15 text-amber-300 border-amber-500/40' },
  syncing: { light: 'bg-blue-100 text-blue-800 border-blue-300', dark: 'bg-blue-500/15 text-blue-300 border-blue-500/40' },
  queued: { light: 'bg-slate-100 text-slate-700 border-slate-300', dark: 'bg-slate-500/20 text-slate-300 border-slate-500/40' },
  failed: { light: 'bg-red-100 text-red-800 border-red-300', dark: 'bg-red-500/15 text-red-300 border-red-500/40' },
};

export function pillColours(kind: PillKind, lightMode: boolean): string {
  return lightMode ? COLOURS[kind].light : COLOURS[kind].dark;
}
