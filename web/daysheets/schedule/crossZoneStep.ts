// The cross-zone step of a travel item's duration: the item's own two zones, else its linked leg's, else those
// of an unlinked leg departing at its start, else the airport codes in its title.
import { abbreviationDurationMinutes, titleDurationMinutes } from '../../logistics/timezones';
import type { CrossZoneStep } from './scheduleDuration';
import { startTextOf } from './scheduleOrder';

export const timeZoneCrossZoneStep: CrossZoneStep = (item, linked, matching) => {
  const start = startTextOf(item.start_time);
  const end = item.end_time ?? null;
  const dayAfter = item.date_offset === 'day_after' ? 1 : 0;
  const byZones = (from: string | null | undefined, to: string | null | undefined) => (from && to ? abbreviationDurationMinutes(start, end, from, to, dayAfter) : null);
  return (
    byZones(item.departure_timezone, item.arrival_timezone) ??
    byZones(linked?.departure_timezone, linked?.arrival_timezone) ??
    byZones(matching?.departure_timezone, matching?.arrival_timezone) ??
    titleDurationMinutes(item.title, start, end, dayAfter)
  );
};
