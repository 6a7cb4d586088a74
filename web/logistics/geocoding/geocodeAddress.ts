// Turns an address into a position through the configured geocoder, trying simpler forms of the address
// one after another under one time limit; hits and misses are remembered for the page's life.
import type { LatLng } from '../travelModes';
import { mapServiceSettings, missingMapSetting } from '../maps/mapSettings';

export const GEOCODE_TIME_LIMIT_MS = 8000;

/** The forms of an address tried in turn, without repeats. */
export function geocodeVariants(address: string): string[] {
  const variants: string[] = [];
  const add = (text: string) => {
    const trimmed = text.trim();
    if (trimmed && !variants.includes(trimmed)) variants.push(trimmed);
  };
  const whole = address.trim();
  add(whole);
  const comma = whole.indexOf(',');
  if (comma > 0 && comma < whole.length - 1) {
    const rest = whole.slice(comma + 1).trim();
    if (rest && rest !== whole) add(rest);
  }
  // A flat number written after the house number ("12, 3, High St") is dropped from every form so far.
  for (const variant of [...variants]) add(variant.replace(/\b(\d{1,4})\s*,\s*\d{1,4}\s*,/g, '$1,'));
  const parts = whole.split(',').map((part) => part.trim()).filter(Boolean);
  if (parts.length >= 2) add(parts.slice(-2).join(', '));
  return variants;
}

const normalise = (address: string) => address.trim().toLowerCase().replace(/\s+/g, ' ');

export interface Geocoder {
  geocodeAddress(address: unknown): Promise<LatLng | null>;
}

export function createGeocoder(options: { url: () => string; fetch?: typeof fetch; timeLimitMs?: number }): Geocoder {
  const cache = new Map<string, LatLng | null>();
  let unsetLogged = false;
  const doFetch = options.fetch ?? ((input, init) => fetch(input, init));
  const timeLimit = options.timeLimitMs ?? GEOCODE_TIME_LIMIT_MS;

  async function ask(base: string, variant: string, signal: AbortSignal): Promise<LatLng | null> {
    const url = new URL(base);
    url.searchParams.set('q', variant);
    url.searchParams.set('format', 'json');
    url.searchParams.set('limit', '1');
    const response = await doFetch(url.toString(), { headers: { Accept: 'application/json' }, signal });
    if (!response.ok) {
      console.warn('[geocode] Nominatim returned ' + response.status + ' for "' + variant + '"');
      return null;
    }
    const answer: unknown = await response.json();
    if (!Array.isArray(answer) || answer.length === 0) return null;
    const first = answer[0] as { lat?: unknown; lon?: unknown };
    const lat = Number.parseFloat(String(first.lat));
    const lng = Number.parseFloat(String(first.lon));
    return Number.isFinite(lat) && Number.isFinite(lng) ? { lat, lng } : null;
  }

  return {
    async geocodeAddress(address) {
      if (typeof address !== 'string' || !address.trim()) return null;
      const key = normalise(address);
      if (cache.has(key)) return cache.get(key) ?? null;
      const base = options.url();
      if (!base) {
        if (!unsetLogged) console.warn('[geocode] ' + missingMapSetting('geocoderUrl'));
        unsetLogged = true;
        return null;
      }
      const controller = new AbortController();
      const timer = setTimeout(() => controller.abort(), timeLimit);
      try {
        for (const variant of geocodeVariants(address)) {
          if (controller.signal.aborted) break;
          try {
            const position = await ask(base, variant, controller.signal);
            if (position) {
              console.info('[geocode] resolved "' + variant + '" → ' + position.lat + ',' + position.lng);
              cache.set(key, position);
              return position;
            }
          } catch (error) {
            if (controller.signal.aborted) break;
            console.warn('[geocode] fetch failed:', error instanceof Error ? error.message : error);
          }
        }
      } finally {
        clearTimeout(timer);
      }
      console.info('[geocode] no match for any variant of "' + address + '"');
      cache.set(key, null);
      return null;
    },
  };
}

const shared = createGeocoder({ url: () => mapServiceSettings().geocoderUrl });

/** A position for the address, or null; never fails. */
export function geocodeAddress(address: unknown): Promise<LatLng | null> {
  return shared.geocodeAddress(address);
}

/** Looks the address up only when a coordinate is missing, and hands a hit to `onResolved` (its failure ignored). */
export async function geocodeIfMissing(request: {
  address: string | null | undefined;
  latitude?: number | null;
  longitude?: number | null;
  onResolved: (position: LatLng) => Promise<unknown> | unknown;
}): Promise<void> {
  if (isCoordinate(request.latitude) && isCoordinate(request.longitude)) return;
  if (!request.address?.trim()) return;
  const position = await geocodeAddress(request.address);
  if (!position) return;
  try {
    await request.onResolved(position);
  } catch (error) {
    console.warn('[geocode] storing the position failed:', error instanceof Error ? error.message : error);
  }
}

export function isCoordinate(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}
