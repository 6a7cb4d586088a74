// The calendar view of the home page: the personal calendar of the user's tour dates. Until that calendar
// is part of the build, the view says so; the switch and its remembered choice already work.
import type { HomeArtist } from './homeTypes';

export function HomeCalendar({ artists }: { artists: HomeArtist[] }) {
  return (
    <div data-testid="home-calendar" data-artists={artists.length} className="rounded-2xl border border-border bg-surface p-10 text-center text-sm text-muted-foreground">
      The calendar of your tour dates is not available in this version yet.
    </div>
  );
}
