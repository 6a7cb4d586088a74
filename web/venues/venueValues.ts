// Small value rules of directory records: whole numbers as people write them, the facts a day sheet takes
// over, and links that are safe to open.
import type { CanonicalVenue } from './venueRecord';

/** A whole number from text: thousands separators (commas, blanks) dropped; any other text is null. */
export function wholeNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isInteger(value) && value >= 0 ? value : null;
  if (typeof value !== 'string') return null;
  const cleaned = value.replace(/[,\s]/g, '');
  return /^[0-9]{1,9}$/.test(cleaned) ? Number(cleaned) : null;
}

const DETAIL_FIELDS = [
  'venue_type', 'capacity', 'age_restriction', 'parking_info', 'wifi_info', 'stage_dimensions', 'power_info',
  'loading_dock_info', 'production_office_phone', 'box_office_phone',
] as const;

export type VenueDetailFacts = Partial<Record<(typeof DETAIL_FIELDS)[number], string>>;

/** The venue-detail facts a day sheet takes over from a directory record, each only when present. */
export function canonicalToVenueDetail(venue: CanonicalVenue): VenueDetailFacts {
  const facts: VenueDetailFacts = {};
  for (const field of DETAIL_FIELDS) {
    const value = venue[field];
    if (value === null || value === undefined || value === '') continue;
    facts[field] = String(value);
  }
  return facts;
}

/** An address to open: only http and https links; anything else is not a link. */
export function webHref(value: string | null | undefined): string | null {
  const text = (value ?? '').trim();
  if (!text) return null;
  const candidate = /^[a-z][a-z0-9+.-]*:/i.test(text) ? text : /^[\w-]+(\.[\w-]+)+([/?#].*)?$/.test(text) ? `https://${text}` : null;
  if (!candidate) return null;
  try {
    const url = new URL(candidate);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

/** A phone number as a tel: link (digits, "+" and separators only), or null. */
export function telHref(value: string | null | undefined): string | null {
  const text = (value ?? '').trim();
  if (!/[0-9]/.test(text)) return null;
  const dialled = text.replace(/[^0-9+*#]/g, '');
  return dialled ? `tel:${dialled}` : null;
}

/** An address shown without its web scheme prefix. */
export function withoutScheme(value: string): string {
  return value.replace(/^https?:\/\//i, '').replace(/\/$/, '');
}
