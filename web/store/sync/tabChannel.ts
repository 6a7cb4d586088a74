// What one tab tells the others over the browser store they share (a BroadcastChannel named after it): the
// queue changed (their counters recount), the backend confirmed these records' versions (each tab then takes
// them as versions it learnt itself, so a read it had under way never writes the older row over them), a
// record was deleted (a pull of theirs already under way does not bring it back). Nothing here is needed for
// correctness of the queue itself, which the shared locks keep; a browser without the channel only recounts later.
import { sharedStoreName } from '../offlineDb';

export type TabNotice =
  | { kind: 'queue' }
  | { kind: 'confirmed'; table: string; ids: string[] }
  | { kind: 'deleted'; table: string; id: string };

type Handler = (notice: TabNotice) => void;

const handlers = new Set<Handler>();
let channel: BroadcastChannel | null = null;
let channelScope: string | null = null;

function isNotice(value: unknown): value is TabNotice {
  if (!value || typeof value !== 'object') return false;
  const notice = value as Record<string, unknown>;
  if (notice.kind === 'queue') return true;
  if (typeof notice.table !== 'string') return false;
  if (notice.kind === 'deleted') return typeof notice.id === 'string';
  return notice.kind === 'confirmed' && Array.isArray(notice.ids) && notice.ids.every((id) => typeof id === 'string');
}

/** The channel of the shared store in use (null for the page's own store, or without BroadcastChannel). */
function currentChannel(): BroadcastChannel | null {
  const scope = sharedStoreName();
  if (scope === channelScope) return channel;
  channel?.close();
  channel = null;
  channelScope = scope;
  if (scope === null || typeof BroadcastChannel === 'undefined') return null;
  channel = new BroadcastChannel('tourvane:' + scope);
  // Node's channel (tests) would keep the process alive.
  (channel as { unref?: () => void }).unref?.();
  channel.onmessage = (event: MessageEvent) => {
    // Heard only while this page still uses that store.
    if (!isNotice(event.data) || currentChannel() !== event.target) return;
    for (const handler of handlers) {
      try {
        handler(event.data);
      } catch (error) {
        console.warn('[SyncEngine] A notice from another tab failed:', error);
      }
    }
  };
  return channel;
}

/** Tells the other tabs over this store. */
export function tellOtherTabs(notice: TabNotice): void {
  try {
    currentChannel()?.postMessage(notice);
  } catch (error) {
    console.warn('[SyncEngine] Could not tell the other tabs:', error);
  }
}

/** Hears what the other tabs tell (the channel opens at the first listener); answers the unsubscribe function. */
export function hearOtherTabs(handler: Handler): () => void {
  handlers.add(handler);
  // Opened once the store's modules have all loaded (the store in use is known from then on).
  queueMicrotask(() => {
    try {
      currentChannel();
    } catch {
      // The store is not ready yet: the channel opens at the first notice told.
    }
  });
  return () => handlers.delete(handler);
}
