// Two days of weather for a show date: the day before and the show day, the show day highlighted.
import { useQuery } from '@tanstack/react-query';
import { Cloud, CloudDrizzle, CloudFog, CloudLightning, CloudRain, CloudSnow, Sun, type LucideIcon } from 'lucide-react';
import { settings } from '../../foundation/settings';
import { Spinner } from '../../foundation/ui/spinner';
import type { ShowDateRecord } from '../../store/entityMap';
import { weatherCodeLabel } from './weatherCodes';
import { loadWeather, type WeatherDays } from './weatherRequest';

const ICONS: Record<string, LucideIcon> = {
  Clear: Sun,
  'Partly cloudy': Cloud,
  Fog: CloudFog,
  Drizzle: CloudDrizzle,
  Rain: CloudRain,
  Showers: CloudRain,
  Snow: CloudSnow,
  'Snow showers': CloudSnow,
  Thunderstorm: CloudLightning,
};

const services = () => ({ geocodingUrl: settings.weatherGeocodingUrl, forecastUrl: settings.weatherForecastUrl, archiveUrl: settings.weatherArchiveUrl });
const orDash = (value: unknown, shown: (value: number) => string) => (typeof value === 'number' && Number.isFinite(value) ? shown(value) : '—');
const clock = (value: string | null | undefined) => {
  const time = value ? new Date(value) : null;
  return time && !Number.isNaN(time.getTime()) ? time.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit', hour12: false }) : '—';
};

function DayCard({ days, index, highlighted }: { days: WeatherDays; index: number; highlighted: boolean }) {
  const label = weatherCodeLabel(days.weather_code?.[index]);
  const Icon = ICONS[label] ?? Cloud;
  const day = new Date(`${days.time[index]}T12:00:00`);
  return (
    <li className={'flex flex-1 flex-col gap-1 rounded-lg border p-3 text-sm ' + (highlighted ? 'border-primary bg-primary/10' : 'border-border bg-surface')} data-testid="weather-day">
      <span className="text-xs font-semibold tracking-wide text-muted-foreground">{day.toLocaleDateString(undefined, { weekday: 'short' }).toUpperCase()}</span>
      <span className="flex items-center gap-2">
        <Icon className="h-5 w-5 text-primary" aria-hidden="true" />
        <span>{label}</span>
      </span>
      <span className="font-medium">
        {orDash(days.temperature_2m_max?.[index], (v) => `${Math.round(v)}°`)} / {orDash(days.temperature_2m_min?.[index], (v) => `${Math.round(v)}°C`)}
      </span>
      <span className="text-muted-foreground">
        {orDash(days.precipitation_probability_max?.[index], (v) => `${v}%`)} · {orDash(days.wind_speed_10m_max?.[index], (v) => `${Math.round(v)} km/h`)}
      </span>
      <span className="text-muted-foreground">
        {clock(days.sunrise?.[index])} – {clock(days.sunset?.[index])}
      </span>
    </li>
  );
}

export function WeatherPanel({ venue }: { venue: ShowDateRecord | null | undefined; lightMode?: boolean }) {
  const query = useQuery({
    queryKey: ['weather', venue?.id, venue?.date, venue?.city, venue?.country],
    queryFn: ({ signal }) => loadWeather({ city: venue?.city, country: venue?.country, date: venue?.date }, services(), { signal }),
    enabled: !!venue,
    retry: false,
    staleTime: Infinity,
  });
  if (!venue) return <p className="text-sm text-muted-foreground">No venue selected.</p>;
  if (query.isPending) return <Spinner label="Loading weather" />;
  if (query.isError) return <p className="text-sm text-destructive">{query.error instanceof Error ? query.error.message : 'Weather unavailable'}</p>;
  const outcome = query.data;
  if (outcome.kind === 'message') return <p className="text-sm text-muted-foreground">{outcome.text}</p>;
  return (
    <div className="flex flex-col gap-2" data-testid="weather-panel">
      <p className="text-sm font-medium">{outcome.place}</p>
      {outcome.days ? (
        <ul className="flex gap-2">
          {outcome.days.time.map((time, index, all) => (
            <DayCard key={time} days={outcome.days as WeatherDays} index={index} highlighted={index === all.length - 1} />
          ))}
        </ul>
      ) : (
        <p className="text-sm text-muted-foreground">No forecast available yet — this date may be too far ahead.</p>
      )}
    </div>
  );
}
