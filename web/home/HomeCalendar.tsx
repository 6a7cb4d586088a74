// The calendar view of the home page: the personal calendar of the user's tour dates and own events.
import { MyCalendar } from '../tours/calendar/MyCalendar';
import type { HomeArtist } from './homeTypes';

export function HomeCalendar({ artists }: { artists: HomeArtist[] }) {
  return (
    <div data-testid="home-calendar" data-artists={artists.length}>
      <MyCalendar artists={artists.map((artist) => ({ id: artist.id, name: artist.name ?? null }))} />
    </div>
  );
}
