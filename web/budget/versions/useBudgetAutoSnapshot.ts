// Automatic versions of a tour's budget while its page is open: a baseline when the newest version is older
// than 30 minutes, and one version 3 minutes after the last change (at once when the page is hidden or the
// window closes).
import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { createSnapshot, readSnapshots } from './snapshotActions';
import { AUTOSNAPSHOT_DEBOUNCE_MS, BASELINE_NOTE, WATCHED_QUERY_KEYS, needsBaseline } from './versionRules';

const baselineChecked = new Set<string>();

export function useBudgetAutoSnapshot({ tourId, enabled = true }: { tourId: string; enabled?: boolean }): void {
  const queryClient = useQueryClient();

  useEffect(() => {
    if (!enabled || !tourId || baselineChecked.has(tourId)) return;
    baselineChecked.add(tourId);
    readSnapshots(tourId, 1)
      .then(async ([newest]) => {
        if (needsBaseline(newest?.created_at, Date.now())) await createSnapshot(tourId, BASELINE_NOTE, true);
      })
      .catch((error: unknown) => console.warn('[useBudgetAutoSnapshot] baseline check failed', error));
  }, [tourId, enabled]);

  useEffect(() => {
    if (!enabled || !tourId) return undefined;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const take = () => {
      timer = null;
      createSnapshot(tourId, null, true).catch((error: unknown) => console.warn('[useBudgetAutoSnapshot] snapshot failed', error));
    };
    const watched = new Set<string>(WATCHED_QUERY_KEYS);
    const unsubscribe = queryClient.getQueryCache().subscribe((event) => {
      const key = event.query.queryKey;
      if (key[1] !== tourId) return;
      if (!watched.has(String(key[0]))) return;
      const changed = (event.type === 'updated' && (event.action.type === 'success' || event.action.type === 'invalidate'));
      if (!changed) return;
      if (timer) clearTimeout(timer);
      timer = setTimeout(take, AUTOSNAPSHOT_DEBOUNCE_MS);
    });
    const flush = () => {
      if (!timer) return;
      clearTimeout(timer);
      take();
    };
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') flush();
    };
    window.addEventListener('beforeunload', flush);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      unsubscribe();
      if (timer) clearTimeout(timer);
      window.removeEventListener('beforeunload', flush);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [queryClient, tourId, enabled]);
}
