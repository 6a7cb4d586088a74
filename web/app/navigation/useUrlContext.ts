import { useMemo } from 'react';
import { useLocation } from 'react-router';
import { ARTIST_ID_KEYS, TOUR_DATE_ID_KEYS, TOUR_ID_KEYS, firstParam } from './urlParams';

export interface UrlContext {
  tourId?: string;
  artistId?: string;
  tourDateId?: string;
}

/**
 * The ids a page was opened with, by their accepted spellings, read again whenever the route's path,
 * query or hash changes. The router's location is the route itself (on the desktop, the part after "#").
 */
export function useUrlContext(): UrlContext {
  const { pathname, search, hash } = useLocation();
  return useMemo(() => {
    const params = new URLSearchParams(search);
    return {
      tourId: firstParam(params, TOUR_ID_KEYS),
      artistId: firstParam(params, ARTIST_ID_KEYS),
      tourDateId: firstParam(params, TOUR_DATE_ID_KEYS),
    };
    // pathname and hash are listed so a move to another page with the same query is read afresh.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pathname, search, hash]);
}
