// @vitest-environment node
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { EXCHANGE_RATE_CACHE_KEY, createExchangeRateService } from './exchangeRates';
import { rateFailureText } from './incomeNet';

// A latest-rates service on loopback: answers {rates} per base currency, or fails while `down` is set.
// Under /dated/ a dated-rates service: a weekend day answers the Friday before, or fails while `datedDown` is set.
const rates: Record<string, Record<string, number>> = { EUR: { GBP: 0.85, USD: 1.1 }, USD: { GBP: 0.79 } };
const datedRates: Record<string, number> = { '2025-06-06': 0.8512, '2025-06-09': 0.849 };
let down = false;
let datedDown = false;
let requests: string[] = [];
let server: http.Server;
let baseUrl = '';

beforeAll(async () => {
  server = http.createServer((request, response) => {
    requests.push(request.url ?? '');
    if (request.url?.startsWith('/dated/')) {
      const url = new URL(request.url, 'http://fake');
      const day = decodeURIComponent(url.pathname.slice('/dated/'.length));
      const weekday = new Date(day + 'T00:00:00Z').getUTCDay();
      const working = weekday === 0 ? shiftDay(day, -2) : weekday === 6 ? shiftDay(day, -1) : day;
      const rate = datedRates[working];
      if (datedDown || !rate || url.searchParams.get('from') !== 'EUR') {
        response.writeHead(datedDown ? 503 : 404).end();
        return;
      }
      const to = url.searchParams.get('to') ?? '';
      response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ date: working, rates: { [to]: rate } }));
      return;
    }
    const base = (request.url ?? '').slice(1);
    if (down || !rates[base]) {
      response.writeHead(down ? 503 : 404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ base, rates: rates[base] }));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  baseUrl = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
});
function shiftDay(day: string, days: number): string {
  return new Date(Date.parse(day + 'T00:00:00Z') + days * 86_400_000).toISOString().slice(0, 10);
}
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

class MemoryStorage {
  items = new Map<string, string>();
  getItem = (key: string) => this.items.get(key) ?? null;
  setItem = (key: string, value: string) => void this.items.set(key, value);
  removeItem = (key: string) => void this.items.delete(key);
}

let storage: MemoryStorage;
let now: number;
const HOUR = 3_600_000;

function service(url = () => baseUrl, datedUrl = () => baseUrl + 'dated') {
  return createExchangeRateService({ latestRatesUrl: url, datedRatesUrl: datedUrl, fetch, storage: () => storage, now: () => now });
}

beforeEach(() => {
  storage = new MemoryStorage();
  now = Date.UTC(2026, 5, 1);
  down = false;
  datedDown = false;
  requests = [];
});

describe('getRate', () => {
  it('answers 1 for a pair of one currency without asking', async () => {
    expect(await service().getRate('GBP', 'GBP')).toBe(1);
    expect(requests).toEqual([]);
  });

  it('fetches, stores the pair and serves it from the cache for 24 hours', async () => {
    const rates = service();
    expect(await rates.getRate('EUR', 'GBP')).toBe(0.85);
    expect(JSON.parse(storage.getItem(EXCHANGE_RATE_CACHE_KEY)!)).toEqual({ EUR_GBP: { rate: 0.85, timestamp: now } });
    now += 23 * HOUR;
    expect(await rates.getRate('EUR', 'GBP')).toBe(0.85);
    expect(requests).toEqual(['/EUR']);
  });

  it.each([
    ['a 25-hour-old rate when the service is down', true, 0.8],
    ['a fresh rate when it answers', false, 0.85],
  ])('answers %s', async (_label, isDown, expected) => {
    storage.setItem(EXCHANGE_RATE_CACHE_KEY, JSON.stringify({ EUR_GBP: { rate: 0.8, timestamp: now - 25 * HOUR } }));
    down = isDown;
    expect(await service().getRate('EUR', 'GBP')).toBe(expected);
    expect(requests).toEqual(['/EUR']);
  });

  const UNSET = 'Exchange rates are not set up on this server yet. An administrator can turn them on by setting TOURVANE_LATEST_RATES_URL.';
  it.each([
    ['the service is down', () => baseUrl, true, 'No exchange rate known for EUR -> GBP', 'Failed to fetch exchange rate. Please try again.'],
    ['no service is configured', () => '', false, UNSET, UNSET + ' Meanwhile, enter a custom rate to go on.'],
  ])('rejects for a pair never known when %s, in words the income form can name, where getRate answers 1', async (_label, url, isDown, error, shown) => {
    down = isDown;
    const failure = await service(url).getKnownRate('EUR', 'GBP').then(() => null, (e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(error);
    expect(rateFailureText(failure)).toBe(shown);
    expect(await service(url).getRate('EUR', 'GBP')).toBe(1);
  });

  it('names the setting when no latest-rates service is configured', async () => {
    await expect(service(() => '').fetchRate('EUR', 'GBP')).rejects.toThrow(
      'Exchange rates are not set up on this server yet. An administrator can turn them on by setting TOURVANE_LATEST_RATES_URL.',
    );
  });

  it.each([['eur'], ['EU/R'], ['../x'], ['']])('refuses the code %j without a request', async (code) => {
    await expect(service().fetchRate(code, 'GBP')).rejects.toThrow('Not a currency code');
    expect(requests).toEqual([]);
  });
});

describe('fetchFxRate', () => {
  it.each([
    ['a Sunday answers the working day before', '2025-06-08', false, { rate: 0.8512, dateUsed: '2025-06-06', source: 'dated' }],
    ['a working day answers itself', '2025-06-09', false, { rate: 0.849, dateUsed: '2025-06-09', source: 'dated' }],
    ['the dated service down answers today\'s latest', '2025-06-08', true, { rate: 0.85, dateUsed: '2026-06-01', source: 'latest' }],
  ])('%s', async (_label, day, isDatedDown, expected) => {
    datedDown = isDatedDown;
    expect(await service().fetchFxRate('EUR', 'GBP', day)).toEqual(expected);
  });

  it('asks the dated service with the day and encoded codes, and never touches the cache', async () => {
    await service().fetchFxRate('EUR', 'GBP', new Date(2025, 5, 9));
    expect(requests).toEqual(['/dated/2025-06-09?from=EUR&to=GBP']);
    expect(storage.getItem(EXCHANGE_RATE_CACHE_KEY)).toBeNull();
  });

  it('answers 1 and today for one currency without a request', async () => {
    expect(await service().fetchFxRate('GBP', 'GBP', '2025-06-08')).toEqual({ rate: 1, dateUsed: '2026-06-01', source: 'dated' });
    expect(requests).toEqual([]);
  });

  it('asks only the latest service when no dated service is configured', async () => {
    expect(await service(() => baseUrl, () => '').fetchFxRate('EUR', 'GBP', '2025-06-08')).toMatchObject({ source: 'latest' });
    expect(requests).toEqual(['/EUR']);
  });

  it.each([
    ['both services down', () => baseUrl, () => baseUrl + 'dated', 'Could not fetch EUR→GBP rate for 2025-06-08'],
    ['neither configured', () => '', () => '', 'Exchange rates are not set up on this server yet. An administrator can turn them on by setting TOURVANE_LATEST_RATES_URL and TOURVANE_DATED_RATES_URL.'],
  ])('fails with %s', async (_label, latest, dated, message) => {
    down = true;
    datedDown = true;
    await expect(service(latest, dated).fetchFxRate('EUR', 'GBP', '2025-06-08')).rejects.toThrow(message);
  });

  it.each([
    ['a day that is not yyyy-MM-dd', 'EUR', 'GBP', '08/06/2025', 'Not a day'],
    ['a day that does not exist', 'EUR', 'GBP', '2025-02-30', 'Not a day'],
    ['a code that is not three letters', 'EUR', 'GB&P', '2025-06-08', 'Not a currency code'],
    ['a missing currency', '', 'GBP', '2025-06-08', 'fetchFxRate: from + to required'],
  ])('refuses %s without a request', async (_label, from, to, day, message) => {
    await expect(service().fetchFxRate(from, to, day)).rejects.toThrow(message);
    expect(requests).toEqual([]);
  });
});
