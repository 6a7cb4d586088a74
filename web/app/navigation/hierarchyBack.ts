// Back climbs the page hierarchy: leaving a tour's module page lands on the tour's dashboard, leaving a
// dashboard lands on the artist's tour list, leaving a module home lands on the home page.

/** Reads the artist id of a tour; answers undefined when the tour has none. May throw. */
export type TourArtistLookup = (tourId: string) => Promise<string | undefined>;

const TOUR_PAGES_BY_QUERY_KEY: Record<string, string> = {
  '/tourvane-tour': 'tour_id',
  '/tour-budget': 'id',
  '/tour-map': 'tour_id',
  '/rider-detail': 'tour_id',
  '/tour-users': 'tour_id',
  '/tour-detail': 'id',
};

const PAGES_BACK_TO_HOME = new Set([
  '/artist-tours',
  '/artist-management',
  '/tour-bin',
  '/user-management',
  '/advance',
  '/tourvane-today',
  '/tourvane',
  '/on-the-road',
  '/on-the-road-dashboard',
  '/riders',
]);

function dashboardOf(tourId: string | null): string {
  return tourId ? '/tour-dashboard?id=' + encodeURIComponent(tourId) : '/';
}

/** The page Back must land on after leaving `path` (with its `query`), or undefined for no rewrite. */
export async function hierarchyBackTarget(
  path: string,
  query: string,
  lookupTourArtistId: TourArtistLookup,
): Promise<string | undefined> {
  const params = new URLSearchParams(query);
  const tourKey = TOUR_PAGES_BY_QUERY_KEY[path];
  if (tourKey) return dashboardOf(params.get(tourKey));
  if (path === '/tour-dashboard') {
    const tourId = params.get('id');
    if (!tourId) return '/';
    try {
      const artistId = await lookupTourArtistId(tourId);
      return artistId ? '/artist-tours?artist_id=' + encodeURIComponent(artistId) : '/';
    } catch (error) {
      console.warn('[hierarchyBack] tour lookup failed', error);
      return '/';
    }
  }
  return PAGES_BACK_TO_HOME.has(path) ? '/' : undefined;
}

const COMPARED_KEYS = ['id', 'tour_id', 'artist_id'];

/** Same path and the same id, tour_id and artist_id values (absent equals only absent). */
export function isSamePlace(target: string, reachedPath: string, reachedQuery: string): boolean {
  const url = new URL(target, 'http://local');
  if (url.pathname !== reachedPath) return false;
  const reached = new URLSearchParams(reachedQuery);
  return COMPARED_KEYS.every((key) => url.searchParams.get(key) === reached.get(key));
}

export interface RewritableRouter {
  subscribe(listener: () => void): () => void;
  navigate(to: string, options: { replace: boolean }): Promise<void> | void;
}

interface DocumentPlace {
  path: string;
  query: string;
}

function documentPlace(): DocumentPlace {
  return { path: window.location.pathname, query: window.location.search };
}

/**
 * Installs the Back rewrite on the router. It tracks the document's path and query, and after every
 * Back or Forward step rewrites the reached entry (in place) to the hierarchy target of the page left.
 * Answers a function that removes it.
 */
export function installHierarchyBack(router: RewritableRouter, lookupTourArtistId: TourArtistLookup): () => void {
  let previous = documentPlace();
  let current = previous;
  const unsubscribe = router.subscribe(() => {
    const next = documentPlace();
    if (next.path === current.path && next.query === current.query) return;
    previous = current;
    current = next;
  });

  const onPopState = () => {
    // The browser has already moved the document; whether the router has told us yet depends on the
    // order of the listeners, so take the page left from whichever of the two places is not the reached one.
    const reachedNow = documentPlace();
    const left = reachedNow.path === current.path && reachedNow.query === current.query ? previous : current;
    void (async () => {
      const target = await hierarchyBackTarget(left.path, left.query, lookupTourArtistId);
      if (!target) return;
      // Let the router finish its own move before replacing the entry it reached.
      await new Promise((settle) => setTimeout(settle, 0));
      const reached = documentPlace();
      if (isSamePlace(target, reached.path, reached.query)) return;
      try {
        await router.navigate(target, { replace: true });
      } catch (error) {
        console.warn('[hierarchyBack] rewrite navigation failed', error);
      }
    })();
  };
  window.addEventListener('popstate', onPopState);
  return () => {
    unsubscribe();
    window.removeEventListener('popstate', onPopState);
  };
}
