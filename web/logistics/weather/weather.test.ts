// @vitest-environment node
import { createServer, type Server } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { weatherCodeLabel } from './weatherCodes';
import { loadWeather, type WeatherServices } from './weatherRequest';

describe('weatherCodeLabel', () => {
  it.each([
    [0, 'Clear'],
    [2, 'Partly cloudy'],
    [48, 'Fog'],
    [55, 'Drizzle'],
    [63, 'Rain'],
    [75, 'Snow'],
    [81, 'Showers'],
    [86, 'Snow showers'],
    [90, 'Unknown'],
    [99, 'Thunderstorm'],
    [null, 'Unknown'],
  ])('%s → %s', (code, label) => {
    expect(weatherCodeLabel(code)).toBe(label);
  });
});

describe('loadWeather against a loopback weather service', () => {
  let server: Server;
  let services: WeatherServices;
  const asked: URL[] = [];

  beforeAll(async () => {
    server = createServer((request, response) => {
      const url = new URL(request.url ?? '/', 'http://fake');
      asked.push(url);
      response.writeHead(200, { 'content-type': 'application/json' });
      if (url.pathname === '/geocoding') {
        const results = url.searchParams.get('name') === 'Oslo' ? [] : [
          { name: 'Portland', latitude: 45.5, longitude: -122.7, country_code: 'US' },
          { name: 'Portland', latitude: 50.5, longitude: -2.4, country_code: 'GB' },
        ];
        response.end(JSON.stringify({ results }));
        return;
      }
      const start = url.searchParams.get('start_date');
      response.end(JSON.stringify({ daily: { time: [start, url.searchParams.get('end_date')], weather_code: [0, 61] } }));
    });
    await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
    const address = server.address();
    const base = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
    services = { geocodingUrl: `${base}/geocoding`, forecastUrl: `${base}/forecast`, archiveUrl: `${base}/archive` };
  });
  afterAll(() => new Promise<void>((done) => server.close(() => done())));

  const today = new Date(2026, 5, 10, 12, 0);

  it.each([
    ['yesterday', '2026-06-09', '/archive', '2026-06-08'],
    ['tomorrow', '2026-06-11', '/forecast', '2026-06-10'],
  ])("%s's show asks %s for the day before and the show day", async (_, date, path, start) => {
    asked.length = 0;
    const outcome = await loadWeather({ city: 'Portland', country: 'GB', date }, services, { today });
    const weather = asked.at(-1) as URL;
    expect(weather.pathname).toBe(path);
    expect(Object.fromEntries(weather.searchParams)).toMatchObject({ latitude: '50.5', longitude: '-2.4', start_date: start, end_date: date, timezone: 'auto', temperature_unit: 'celsius', wind_speed_unit: 'kmh' });
    expect(outcome).toMatchObject({ kind: 'weather', place: 'Portland · GB' });
  });

  it.each([
    [{ city: 'TBC', date: '2026-06-11' }, 'Add a city and date to see the weather.'],
    [{ city: 'Leeds', date: null }, 'Add a city and date to see the weather.'],
    [{ city: 'Oslo', date: '2026-06-11' }, "Couldn't find \"Oslo\" on the map."],
  ])('%j reads %s', async (show, text) => {
    expect(await loadWeather(show, services, { today })).toEqual({ kind: 'message', text });
  });

  it('names the setting that is missing and asks nothing', async () => {
    asked.length = 0;
    const outcome = await loadWeather({ city: 'Leeds', date: '2026-06-11' }, { ...services, archiveUrl: '' }, { today });
    expect(outcome).toEqual({ kind: 'message', text: 'Weather is not set up on this server yet. An administrator can turn it on by setting TOURVANE_WEATHER_ARCHIVE_URL.' });
    expect(asked).toEqual([]);
  });
});
