// Where a tapped push message leads: a page address built from the message's data, or null when the
// data names no tour. Every value is URI-encoded.
export interface PushData {
  kind?: string;
  tour_id?: string;
  venue_id?: string;
  venue_date?: string;
  category?: string;
  [key: string]: unknown;
}

function withParts(base: string, parts: Array<[string, string | undefined]>): string {
  return parts.reduce((address, [name, value]) => (value ? `${address}&${name}=${encodeURIComponent(value)}` : address), base);
}

export function pushTapAddress(data: PushData | null | undefined): string | null {
  if (!data?.tour_id) return null;
  const tour = encodeURIComponent(data.tour_id);
  switch (data.kind) {
    case 'advance_response':
    case 'advance_message':
      return withParts(`/advance?id=${tour}`, [['venueId', data.venue_id], ['category', data.category]]);
    case 'broadcast':
    case 'schedule_change':
      return withParts(`/tourvane-tour?id=${tour}`, [['date', data.venue_date], ['venueId', data.venue_id]]);
    default:
      return null;
  }
}
