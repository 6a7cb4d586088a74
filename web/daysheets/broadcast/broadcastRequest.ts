// The push message a broadcast sends to the tour's devices, and what the button tells the sender afterwards.

export const BROADCAST_LIMIT = 200;

export interface BroadcastContext {
  tourId: string;
  tourName?: string | null;
  venueName?: string | null;
  venueId?: string | null;
  venueDate?: string | null;
}

/** The body of `send-push`: the tour's name as title; an empty message says "Update · " + the day's name. */
export function broadcastRequest(context: BroadcastContext, message: string) {
  const typed = message.trim();
  const dayName = (context.venueName ?? '').trim();
  return {
    tour_id: context.tourId,
    exclude_self: true,
    title: (context.tourName ?? '').trim() || 'Tour update',
    body: typed || (dayName ? 'Update · ' + dayName : 'Tour update'),
    data: { kind: 'broadcast', tour_id: context.tourId, venue_id: context.venueId ?? '', venue_date: context.venueDate ?? '' },
  };
}

export type BroadcastOutcome = { kind: 'info'; text: string } | { kind: 'sent'; text: string };

/** No device reached reads as information (the answer's note, else the default line); otherwise it was sent. */
export function broadcastOutcome(answer: { total?: number | null; note?: string | null } | null): BroadcastOutcome {
  if (!answer?.total) return { kind: 'info', text: answer?.note || 'No devices registered on this tour yet.' };
  return { kind: 'sent', text: 'Broadcast sent!' };
}
