// Auto-Fill of the hotel form: the backend's place look-up for lodging by the hotel's name in the show
// date's city, and what it means for the form.
import type { EdgeFunctionAnswer } from '../../backend/integrations';
import { failureText } from '../../foundation/feedback/providerSetup';

export interface HotelInfo {
  address?: string | null;
  phone?: string | null;
  website?: string | null;
}

export type HotelLookupOutcome =
  | { kind: 'alert'; message: string }
  /** Details another user saved: the user chooses between them and a fresh look-up. */
  | { kind: 'ask'; info: HotelInfo }
  | { kind: 'fill'; info: HotelInfo };

export const NOT_FOUND_MESSAGE = 'Could not find hotel details. Please enter manually.';

export async function lookUpHotel(
  propertyName: string,
  place: { city?: string | null; country?: string | null } | null | undefined,
  skipCache: boolean,
  lookupVenue: (body: Record<string, unknown>) => Promise<EdgeFunctionAnswer<unknown>>,
): Promise<HotelLookupOutcome> {
  if (!propertyName.trim()) return { kind: 'alert', message: 'Please enter a hotel name first' };
  try {
    const answer = await lookupVenue({ venue_name: propertyName, city: place?.city ?? null, country: place?.country ?? null, skip_cache: skipCache, type: 'lodging' });
    if (answer.error) {
      console.error('Failed to fetch hotel details:', answer.error.message);
      return { kind: 'alert', message: failureText(answer.error, NOT_FOUND_MESSAGE) };
    }
    const data = (answer.data ?? {}) as HotelInfo & { error?: unknown; message?: unknown; cached?: unknown; source?: unknown };
    if (data.error) return { kind: 'alert', message: typeof data.message === 'string' && data.message ? data.message : NOT_FOUND_MESSAGE };
    const info = { address: data.address, phone: data.phone, website: data.website };
    return data.cached === true && data.source === 'user' ? { kind: 'ask', info } : { kind: 'fill', info };
  } catch {
    return { kind: 'alert', message: 'Failed to fetch hotel details. Please try again.' };
  }
}

/** The form's values with the answered ones put in where present. */
export function withHotelInfo<F extends { address: string; phone: string; website: string }>(form: F, info: HotelInfo): F {
  return {
    ...form,
    address: info.address || form.address,
    phone: info.phone || form.phone,
    website: info.website || form.website,
  };
}
