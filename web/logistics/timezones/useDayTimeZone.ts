import { useEffect, useMemo, useState } from 'react';
import { resolveDayTimeZone, type DayTimeZone, type DayTimeZoneInput } from './dayTimeZone';
import { loadWorldCities, loadedWorldCities, type WorldCities } from './worldCities';

/**
 * The day's zone ({abbr, iana}) for the page: answers at once from the built-in tables, starts loading the
 * world-cities data on first use and answers again when it has arrived.
 */
export function useDayTimeZone(input: DayTimeZoneInput): DayTimeZone {
  const [cities, setCities] = useState<WorldCities | null>(loadedWorldCities);

  useEffect(() => {
    if (cities) return;
    let current = true;
    loadWorldCities().then(
      (arrived) => {
        if (current) setCities(arrived);
      },
      () => {
        // Logged by the loader; the built-in tables keep answering.
      },
    );
    return () => {
      current = false;
    };
  }, [cities]);

  const { venue, accommodation, travelArrivalTimezone, date } = input;
  const venueCity = venue?.city ?? null;
  const venueCountry = venue?.country ?? null;
  const venueDate = venue?.date ?? null;
  const stayCity = accommodation?.city ?? null;
  const stayCountry = accommodation?.country ?? null;
  return useMemo(
    () =>
      resolveDayTimeZone(
        {
          venue: { city: venueCity, country: venueCountry, date: venueDate },
          accommodation: stayCity || stayCountry ? { city: stayCity, country: stayCountry } : null,
          travelArrivalTimezone: travelArrivalTimezone ?? null,
          date: date ?? null,
        },
        cities,
      ),
    [venueCity, venueCountry, venueDate, stayCity, stayCountry, travelArrivalTimezone, date, cities],
  );
}
