// Channels generated from plot icons that a save removes: found by the drawing objects' ids (the
// channels link to object ids, not to library icon ids), and the question asked about them.
import type { PlotObject } from './plot/plotTypes';

/** Ids of drawing objects in the previous drawing but not in the new one. */
export function removedObjectIds(previous: readonly PlotObject[], next: readonly PlotObject[]): Set<string> {
  const kept = new Set(next.map((o) => o.id));
  return new Set(previous.map((o) => o.id).filter((id) => !kept.has(id)));
}

interface ChannelLike {
  id: string;
  source_name?: string | null;
  channel_number?: number | null;
  linked_plot_object_id?: string | null;
}

/** The channels generated from those objects, in channel order. */
export function channelsLinkedTo<T extends ChannelLike>(channels: readonly T[], objectIds: ReadonlySet<string>): T[] {
  return channels
    .filter((c) => c.linked_plot_object_id && objectIds.has(c.linked_plot_object_id))
    .sort((a, b) => (Number(a.channel_number) || 0) - (Number(b.channel_number) || 0));
}

/** The question for removed icons with linked channels; `iconCount` counts removed icons that have some. */
export function linkedChannelQuestion(iconCount: number, channels: readonly ChannelLike[]): string {
  const m = channels.length;
  const names = channels.slice(0, 3).map((c) => c.source_name || 'Ch ' + c.channel_number).join(', ') + (m > 3 ? '…' : '');
  return (
    'You removed ' + iconCount + ' icon' + (iconCount === 1 ? '' : 's') + ' that ' + (iconCount === 1 ? 'has' : 'have') + ' ' +
    m + ' linked channel' + (m === 1 ? '' : 's') + ' (' + names + '). Also remove the linked channel' + (m === 1 ? '' : 's') + '?'
  );
}
