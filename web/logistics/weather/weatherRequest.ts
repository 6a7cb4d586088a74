// Two days of weather for a show: the day before and the show day, from the archive for a show in the
// past and from the forecast otherwise, at the city the weather service's own geocoder finds.
import { addDays, format } from 'date-fns';
import { parseLocalDate } from '../../foundation/dateUtils';
import { notSetUpMessage } from '../../foundation/feedback/providerSetup';

export interface WeatherServices {
  geocodingUrl: string;
  forecastUrl: string;
  archiveUrl: string;
}

export const WEATHER_SETTING_NAMES: Record<keyof WeatherServices, string> = {
  geocodingUrl: 'TOURVANE_WEATHER_GEOCODING_URL',
  forecastUrl: 'TOURVANE_WEATHER_FORECAST_URL',
  archiveUrl: 'TOURVANE_WEATHER_ARCHIVE_URL',
};

export interface WeatherDays {
  time: string[];
  weather_code?: (number | null)[];
  temperature_2m_max?: (number | null)[];
  temperature_2m_min?: (number | null)[];
  precipitation_probability_max?: (number | null)[];
  wind_speed_10m_max?: (number | null)[];
  sunrise?: (string | null)[];
  sunset?: (string | null)[];
}

export type WeatherOutcome =
  | { kind: 'message'; text: string }
  | { kind: 'weather'; place: string; days: WeatherDays | null };

export const DAILY_FIELDS = 'weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max,wind_speed_10m_max,sunrise,sunset';

/** The first unset weather setting, named as the panel says it; null when all are set. */
export function missingWeatherSetting(services: WeatherServices): string | null {
  const missing = (Object.keys(WEATHER_SETTING_NAMES) as (keyof WeatherServices)[]).find((key) => !services[key]);
  return missing ? notSetUpMessage('Weather', [WEATHER_SETTING_NAMES[missing]]) : null;
}

interface GeocodingResult {
  name?: string;
  latitude?: number;
  longitude?: number;
  country_code?: string;
}

export async function loadWeather(
  show: { city?: string | null; country?: string | null; date?: string | null },
  services: WeatherServices,
  options: { fetch?: typeof fetch; today?: Date; signal?: AbortSignal } = {},
): Promise<WeatherOutcome> {
  const city = (show.city ?? '').trim();
  const showDay = parseLocalDate(show.date ?? undefined);
  if (!city || city.toLowerCase() === 'tbc' || !showDay || Number.isNaN(showDay.getTime())) return { kind: 'message', text: 'Add a city and date to see the weather.' };
  const unset = missingWeatherSetting(services);
  if (unset) return { kind: 'message', text: unset };
  const doFetch = options.fetch ?? ((input, init) => fetch(input, init));

  const lookup = new URL(services.geocodingUrl);
  lookup.searchParams.set('name', city);
  lookup.searchParams.set('count', '5');
  const located = await doFetch(lookup.toString(), { signal: options.signal });
  if (!located.ok) throw new Error('Location lookup failed');
  const results = (((await located.json()) as { results?: GeocodingResult[] }).results ?? []).filter(Boolean);
  if (results.length === 0) return { kind: 'message', text: `Couldn't find "${city}" on the map.` };
  const country = (show.country ?? '').trim().toLowerCase();
  const place = results.find((result) => country && (result.country_code ?? '').toLowerCase() === country) ?? (results[0] as GeocodingResult);

  const today = format(options.today ?? new Date(), 'yyyy-MM-dd');
  const end = format(showDay, 'yyyy-MM-dd');
  const service = new URL(end < today ? services.archiveUrl : services.forecastUrl);
  const query: Record<string, string> = {
    latitude: String(place.latitude),
    longitude: String(place.longitude),
    daily: DAILY_FIELDS,
    timezone: 'auto',
    start_date: format(addDays(showDay, -1), 'yyyy-MM-dd'),
    end_date: end,
    temperature_unit: 'celsius',
    wind_speed_unit: 'kmh',
  };
  for (const [key, value] of Object.entries(query)) service.searchParams.set(key, value);
  const answered = await doFetch(service.toString(), { signal: options.signal });
  if (!answered.ok) throw new Error('Weather fetch failed');
  const daily = ((await answered.json()) as { daily?: WeatherDays }).daily;
  const name = place.name || city;
  return { kind: 'weather', place: show.country ? `${name} · ${show.country}` : name, days: daily?.time?.length ? daily : null };
}
