// Page parameters travel in the query of the address. On the desktop the route, query included, sits
// behind "#", so the hash's query wins over the location's own.

/** Accepted spellings of each id, in the order they are tried. */
export const TOUR_ID_KEYS = ['tourId', 'tourid', 'tour_id', 'id', 'tour'] as const;
export const ARTIST_ID_KEYS = ['artistId', 'artist_id', 'artistid'] as const;
export const TOUR_DATE_ID_KEYS = ['tourDateId', 'tour_date_id', 'venueId', 'venue'] as const;

interface LocationLike {
  hash: string;
  search: string;
}

export function getUrlParams(location: LocationLike = window.location): URLSearchParams {
  const queryStart = location.hash.indexOf('?');
  if (queryStart >= 0) return new URLSearchParams(location.hash.slice(queryStart + 1));
  return new URLSearchParams(location.search);
}

/** The first non-empty value among `keys`, or undefined. */
export function firstParam(params: URLSearchParams, keys: readonly string[]): string | undefined {
  for (const key of keys) {
    const value = params.get(key);
    if (value) return value;
  }
  return undefined;
}

export function getTourIdFromUrl(location: LocationLike = window.location): string | undefined {
  return firstParam(getUrlParams(location), TOUR_ID_KEYS);
}

/**
 * Rewrites the current address so that the tour id stands under "tourId" and the other spellings are gone.
 * The history entry is replaced in place: no navigation, the router is not told, and getUrlParams sees the
 * new query at once.
 */
export function normalizeTourIdParam(): void {
  const { location, history } = window;
  const params = getUrlParams(location);
  if (params.get('tourId')) return;
  const tourId = firstParam(params, TOUR_ID_KEYS);
  if (!tourId) return;
  for (const key of TOUR_ID_KEYS) params.delete(key);
  params.set('tourId', tourId);
  const query = params.toString();

  const hashQueryStart = location.hash.indexOf('?');
  const url =
    hashQueryStart >= 0
      ? location.pathname + location.search + location.hash.slice(0, hashQueryStart) + '?' + query
      : location.pathname + '?' + query + location.hash;
  history.replaceState(history.state, '', url);
}
