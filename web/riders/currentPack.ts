// Which of an artist's rider packs the rider page shows. A pack marked current wins; otherwise the page opened
// for a tour shows that tour's pack, and the artist's own page shows the artist's pack (the one without a tour).
// Linking the rider to a tour adds a copy for that tour to the same list: the page must not switch to the copy
// while the user is editing, so the order of the list never decides.
import type { RiderPackRecord } from '../store/entityMap';

type PackFacts = Pick<RiderPackRecord, 'id' | 'is_current' | 'tour_id' | 'is_artist_default' | 'created_at'>;

export function currentPack<T extends PackFacts>(packs: readonly T[], tourId: string | null): T | null {
  if (packs.length === 0) return null;
  const marked = packs.find((p) => p.is_current);
  if (marked) return marked;
  const oldestFirst = [...packs].sort((a, b) => String(a.created_at ?? '').localeCompare(String(b.created_at ?? '')) || a.id.localeCompare(b.id));
  const preferred = (p: T) => (tourId ? p.tour_id === tourId : !p.tour_id);
  return (
    oldestFirst.find((p) => preferred(p) && p.is_artist_default) ??
    oldestFirst.find(preferred) ??
    oldestFirst.find((p) => !p.tour_id && p.is_artist_default) ??
    oldestFirst[0]
  );
}
