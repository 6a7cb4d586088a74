// The day's city (with suggestions from the world-cities data from two letters on) and its country.
import { useEffect, useRef, useState } from 'react';
import { COUNTRIES, findCountry } from '../../app/countries';
import { loadWorldCities, type WorldCities } from '../../logistics/timezones';
import { citySuggestions } from './citySuggestions';

export interface CityCountry {
  city: string;
  country: string;
}

export function CityCountryPicker({ city, country, onChange, disabled }: { city: string; country: string; onChange(value: CityCountry): void; disabled?: boolean }) {
  const [typed, setTyped] = useState(city);
  const [cities, setCities] = useState<WorldCities | null>(null);
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => setTyped(city), [city]);
  useEffect(() => {
    const close = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, []);
  const report = (next: CityCountry) => {
    if (next.city !== city || next.country !== country) onChange(next);
  };
  const offered = cities && open ? citySuggestions(cities.records, typed) : [];
  const known = findCountry(country);
  return (
    <div ref={box} className="relative flex flex-wrap gap-2">
      <input
        aria-label="City"
        placeholder="City"
        disabled={disabled}
        value={typed}
        size={Math.max(4, typed.length)}
        className="h-8 rounded-lg border border-black/10 bg-white/60 px-2 text-sm text-slate-900"
        onFocus={() => void loadWorldCities().then(setCities, () => undefined)}
        onChange={(event) => {
          setTyped(event.target.value);
          setOpen(true);
        }}
        onBlur={() => window.setTimeout(() => report({ city: typed, country }), 150)}
      />
      {offered.length ? (
        <ul className="absolute left-0 top-9 z-20 w-64 rounded-lg border border-border bg-surface py-1 text-sm text-foreground shadow-lg">
          {offered.map((entry) => (
            <li key={`${entry.name}-${entry.iso2}`}>
              <button
                type="button"
                className="w-full px-3 py-1.5 text-left hover:bg-surface-raised"
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => {
                  setTyped(entry.name);
                  setOpen(false);
                  report({ city: entry.name, country: findCountry(entry.iso2) ? entry.iso2 : country });
                }}
              >
                {entry.name} <span className="text-muted-foreground">{entry.iso2}</span>
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      <select
        aria-label="Country"
        disabled={disabled}
        title={known?.name}
        value={known?.code ?? ''}
        className="h-8 rounded-lg border border-black/10 bg-white/60 px-2 text-sm text-slate-900"
        onChange={(event) => report({ city: typed, country: event.target.value })}
      >
        <option value="">Country…</option>
        {COUNTRIES.map((entry) => (
          <option key={entry.code} value={entry.code} title={entry.name}>
            {entry.code}
          </option>
        ))}
      </select>
    </div>
  );
}
