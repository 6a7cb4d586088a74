// Input channels suggested by the stage plot's icons, and the numbering of new and reordered channels.
import type { PlotObject } from './plot/plotTypes';

const DRUM_KIT = ['Kick In', 'Kick Out', 'Snare Top', 'Snare Bottom', 'Hats', 'Tom 1', 'Tom 2', 'Tom 3', 'OH L', 'OH R'];
const SILENT = [
  'guitar-pedal-board', 'multi-fx-pedal', 'keyboard-stand', 'two-tier-stand', 'hardwired-iem', 'pair-monitor', 'single-monitor',
  'wireless-iem', '2-way-110v', '2-way-240v', '4-way-110v', '4-way-240v', '8-way-110v', '8-way-240v', 'carpeted-riser',
  'carpeted-riser-2', 'non-carpeted-riser', 'non-carpeted-riser-2', 'flight-case', 'mini-mixer',
];

/** Suggested channel names per library icon id; an empty list means the icon makes no sound of its own. */
export const defaultChannelNamesByIcon: Readonly<Record<string, readonly string[]>> = Object.freeze({
  'drumkit-1': DRUM_KIT,
  'drumkit-2': DRUM_KIT,
  'snare-drum': ['Snare Top', 'Snare Btm'],
  'floor-tom-1': ['Floor Tom 1'],
  'floor-tom-2': ['Floor Tom 2'],
  'aguilar-4x10': ['Bass'],
  'bass-1x15': ['Bass'],
  'bass-4x10': ['Bass'],
  'bass-head': ['Bass DI'],
  'electric-bass': ['Bass DI'],
  'guitar-combo': ['Guitar'],
  'guitar-full-stack': ['Guitar'],
  'guitar-half-stack': ['Guitar'],
  'spd-sx': ['SPD L', 'SPD R'],
  'acoustic-guitar': ['Acoustic Guitar'],
  'double-bass': ['Double Bass Mic', 'Double Bass DI'],
  'electric-guitar-1': ['Guitar 1'],
  'electric-guitar-2': ['Guitar 2'],
  'fender-rhodes': ['Rhodes L', 'Rhodes R'],
  'keyboard-1': ['Keys L', 'Keys R'],
  'synth-1': ['Synth L', 'Synth R'],
  'mic-on-boom-stand': ['Vocal'],
  'mic-on-straight-stand': ['Vocal'],
  'wireless-vocal': ['Vocal'],
  'mono-di-box': ['DI'],
  'stereo-di-box': ['DI L', 'DI R'],
  'percussion-table': ['Perc L', 'Perc R'],
  ...Object.fromEntries(SILENT.map((id) => [id, []])),
});

export interface ChannelCandidate {
  objectId: string;
  label: string;
  names: string[];
}

interface LinkedChannel {
  id?: string;
  channel_number?: number | null;
  linked_plot_object_id?: string | null;
}

/**
 * The plot's icons that no channel links to yet, each with its suggested names (a fresh copy); icons
 * that suggest nothing are left out. `libraryLabels` maps icon ids to the library's labels.
 */
export function channelCandidates(
  objects: readonly PlotObject[],
  channels: readonly LinkedChannel[],
  libraryLabels: Readonly<Record<string, string>>,
): ChannelCandidate[] {
  const linked = new Set(channels.map((c) => c.linked_plot_object_id).filter(Boolean));
  const candidates: ChannelCandidate[] = [];
  for (const o of objects) {
    if (o.type === 'text' || o.type === 'shape' || linked.has(o.id)) continue;
    const libraryLabel = o.iconId ? libraryLabels[o.iconId] : undefined;
    const known = o.iconId !== undefined && Object.hasOwn(defaultChannelNamesByIcon, o.iconId);
    const names = known ? [...defaultChannelNamesByIcon[o.iconId as string]] : [o.label || libraryLabel || 'Channel'];
    if (names.length === 0) continue;
    candidates.push({ objectId: o.id, label: o.label || libraryLabel || 'Icon', names });
  }
  return candidates;
}

/** The next channel number: highest + 1, or 1. */
export function nextChannelNumber(channels: readonly { channel_number?: number | null }[]): number {
  return channels.reduce((high, c) => Math.max(high, Number(c.channel_number) || 0), 0) + 1;
}

export interface NewChannel {
  channel_number: number;
  source_name: string;
  mic_di: string;
  phantom: boolean;
  linked_plot_object_id: string;
}

/** The channels of the ticked candidates, numbered on from the pack's highest, in row and name order. */
export function channelsFromCandidates(
  ticked: readonly ChannelCandidate[],
  existing: readonly { channel_number?: number | null }[],
): NewChannel[] {
  let number = nextChannelNumber(existing);
  return ticked.flatMap((candidate) =>
    candidate.names
      .map((name) => name.trim())
      .filter(Boolean)
      .map((name) => ({ channel_number: number++, source_name: name, mic_di: '', phantom: false, linked_plot_object_id: candidate.objectId })),
  );
}

/** After a drag from one position to another: the rows whose number changes, with their new 1-based number. */
export function renumberAfterDrop<T extends { id: string; channel_number?: number | null }>(
  sorted: readonly T[],
  from: number,
  to: number,
): Array<{ id: string; channel_number: number }> {
  const order = [...sorted];
  const [moved] = order.splice(from, 1);
  if (moved === undefined) return [];
  order.splice(to, 0, moved);
  return order.flatMap((row, index) => (row.channel_number === index + 1 ? [] : [{ id: row.id, channel_number: index + 1 }]));
}

/** Numbers for "Add Multiple": n (1 to 50) channels after the highest. */
export function bulkChannelNumbers(existing: readonly { channel_number?: number | null }[], count: number): number[] {
  const n = Math.max(1, Math.min(50, Math.floor(count) || 1));
  const first = nextChannelNumber(existing);
  return Array.from({ length: n }, (_, i) => first + i);
}

const plural = (n: number, word: string) => n + ' ' + word + (n === 1 ? '' : 's');

/** The footer count of the sync dialog. */
export function syncSummary(ticked: readonly ChannelCandidate[]): { icons: string; channels: string; count: number } {
  const count = ticked.reduce((sum, c) => sum + c.names.filter((n) => n.trim()).length, 0);
  return { icons: plural(ticked.length, 'icon'), channels: plural(count, 'channel'), count };
}
