// @vitest-environment node
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { EXCHANGE_RATE_CACHE_KEY, createExchangeRateService } from './exchangeRates';

// A latest-rates service on loopback: answers {rates} per base currency, or fails while `down` is set.
const rates: Record<string, Record<string, number>> = { EUR: { GBP: 0.85, USD: 1.1 }, USD: { GBP: 0.79 } };
let down = false;
let requests: string[] = [];
let server: http.Server;
let baseUrl = '';

beforeAll(async () => {
  server = http.createServer((request, response) => {
    requests.push(request.url ?? '');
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

function service(url = () => baseUrl) {
  return createExchangeRateService({ latestRatesUrl: url, fetch, storage: () => storage, now: () => now });
}

beforeEach(() => {
  storage = new MemoryStorage();
  now = Date.UTC(2026, 5, 1);
  down = false;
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

  it.each([
    ['the service is down', () => baseUrl, true],
    ['the rate is unknown', () => baseUrl, false],
    ['no service is configured', () => '', false],
  ])('answers 1 for a pair never fetched when %s', async (_label, url, isDown) => {
    down = isDown;
    expect(await service(url).getRate('USD', 'JPY')).toBe(1);
  });

  it('survives an unreadable cache', async () => {
    storage.setItem(EXCHANGE_RATE_CACHE_KEY, '{not json');
    expect(await service().getRate('USD', 'GBP')).toBe(0.79);
  });
});

describe('the other calls', () => {
  it('fetchRate rejects with the reason', async () => {
    await expect(service().fetchRate('EUR', 'JPY')).rejects.toThrow('Rate not found for JPY');
    down = true;
    await expect(service().fetchRate('EUR', 'GBP')).rejects.toThrow('API request failed: 503');
  });

  it('converts exactly', async () => {
    expect((await service().convert('10000', 'EUR', 'GBP')).toString()).toBe('8500');
  });

  it('answers a batch from one request and caches every pair', async () => {
    const rates = service();
    expect(await rates.getBatchRates('EUR', ['EUR', 'GBP', 'USD', 'JPY'])).toEqual({ EUR: 1, GBP: 0.85, USD: 1.1 });
    expect(requests).toEqual(['/EUR']);
    expect(rates.getCacheStats()).toEqual({
      size: 2,
      entries: [
        { pair: 'EUR_GBP', rate: 0.85, age: 0, valid: true },
        { pair: 'EUR_USD', rate: 1.1, age: 0, valid: true },
      ],
    });
  });

  it('falls back to single lookups when the batch fails', async () => {
    storage.setItem(EXCHANGE_RATE_CACHE_KEY, JSON.stringify({ EUR_GBP: { rate: 0.8, timestamp: now - 30 * HOUR } }));
    down = true;
    expect(await service().getBatchRates('EUR', ['GBP', 'USD'])).toEqual({ GBP: 0.8, USD: 1 });
  });

  it('clears memory and storage', async () => {
    const rates = service();
    await rates.getRate('EUR', 'GBP');
    rates.clearCache();
    expect(rates.getCacheStats().size).toBe(0);
    expect(storage.getItem(EXCHANGE_RATE_CACHE_KEY)).toBeNull();
  });
});
