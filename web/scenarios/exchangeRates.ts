// Today's conversion rate between two currencies, from the latest-rates service (the `latestRatesUrl`
// setting), kept for 24 hours in local storage. `getRate` never fails: with the service unreachable it
// answers the last rate it knew for the pair however old, and with none 1 (a conversion then keeps the
// amount unchanged; callers that must not accept that check for themselves).
//
//   const rate = await exchangeRateService.getRate('EUR', 'GBP');   // units of GBP per euro

import { settings } from '../app/settings';
import { Decimal, type DecimalInput } from '../budget/money';

export const EXCHANGE_RATE_CACHE_KEY = 'exchange_rate_cache';
export const RATE_LIFETIME_MS = 24 * 60 * 60 * 1000;

export interface CachedRate {
  rate: number;
  /** Epoch milliseconds when the rate was fetched. */
  timestamp: number;
}

export interface CacheStats {
  size: number;
  entries: { pair: string; rate: number; age: number; valid: boolean }[];
}

export interface ExchangeRateDependencies {
  /** Base address of the latest-rates service; read at each request so a changed setting applies. */
  latestRatesUrl: () => string;
  fetch: typeof fetch;
  storage: () => Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  now: () => number;
}

export function getCacheKey(from: string, to: string): string {
  return `${from}_${to}`;
}

function isPositiveRate(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function createExchangeRateService(dependencies: ExchangeRateDependencies) {
  const cache = new Map<string, CachedRate>();

  function isCacheValid(entry: CachedRate): boolean {
    return dependencies.now() - entry.timestamp < RATE_LIFETIME_MS;
  }

  function loadCache(): void {
    try {
      const text = dependencies.storage().getItem(EXCHANGE_RATE_CACHE_KEY);
      if (!text) return;
      const stored = JSON.parse(text) as Record<string, CachedRate>;
      for (const [pair, entry] of Object.entries(stored)) {
        if (isPositiveRate(entry?.rate) && typeof entry.timestamp === 'number') cache.set(pair, { rate: entry.rate, timestamp: entry.timestamp });
      }
    } catch (error) {
      console.warn('[ExchangeRate] Failed to load exchange rate cache:', messageOf(error));
    }
  }

  function saveCache(): void {
    try {
      dependencies.storage().setItem(EXCHANGE_RATE_CACHE_KEY, JSON.stringify(Object.fromEntries(cache)));
    } catch (error) {
      console.warn('[ExchangeRate] Failed to save exchange rate cache:', messageOf(error));
    }
  }

  /** The latest rates of `base` against every currency the service knows. */
  async function latestRates(base: string): Promise<Record<string, unknown>> {
    const baseUrl = dependencies.latestRatesUrl().replace(/\/+$/, '');
    if (!baseUrl) throw new Error('No exchange-rate service is configured (set TOURVANE_LATEST_RATES_URL)');
    const response = await dependencies.fetch(`${baseUrl}/${encodeURIComponent(base)}`);
    if (!response.ok) throw new Error('API request failed: ' + response.status);
    const answer = (await response.json()) as { rates?: Record<string, unknown> };
    return answer?.rates ?? {};
  }

  async function fetchRate(from: string, to: string): Promise<number> {
    try {
      const rate = (await latestRates(from))[to];
      if (!isPositiveRate(rate)) throw new Error('Rate not found for ' + to);
      return rate;
    } catch (error) {
      console.error('[ExchangeRate] Failed to fetch exchange rate ' + from + ' -> ' + to + ':', messageOf(error));
      throw error;
    }
  }

  async function getRate(from: string, to: string): Promise<number> {
    if (from === to) return 1;
    const pair = getCacheKey(from, to);
    const entry = cache.get(pair);
    if (entry && isCacheValid(entry)) {
      console.info('[ExchangeRate] Using cached rate for ' + from + ' -> ' + to + ':', entry.rate);
      return entry.rate;
    }
    console.info('[ExchangeRate] Fetching fresh rate for ' + from + ' -> ' + to);
    try {
      const rate = await fetchRate(from, to);
      cache.set(pair, { rate, timestamp: dependencies.now() });
      saveCache();
      return rate;
    } catch {
      if (entry) {
        console.warn('[ExchangeRate] Using expired cache as fallback for ' + from + ' -> ' + to);
        return entry.rate;
      }
      console.error('[ExchangeRate] Failed to get rate, using 1:1 as fallback');
      return 1;
    }
  }

  /** `amount` in `to`, exactly (the rate itself is what the service answered). */
  async function convert(amount: DecimalInput, from: string, to: string): Promise<Decimal> {
    return Decimal.from(amount).mul(await getRate(from, to));
  }

  async function getBatchRates(base: string, targets: readonly string[]): Promise<Record<string, number>> {
    const result: Record<string, number> = {};
    try {
      const rates = await latestRates(base);
      const timestamp = dependencies.now();
      for (const target of targets) {
        if (target === base) {
          result[target] = 1;
          continue;
        }
        const rate = rates[target];
        if (!isPositiveRate(rate)) continue;
        result[target] = rate;
        cache.set(getCacheKey(base, target), { rate, timestamp });
      }
      saveCache();
    } catch (error) {
      console.error('[ExchangeRate] Batch rate fetch failed:', messageOf(error));
      for (const target of targets) {
        try {
          result[target] = await getRate(base, target);
        } catch (lookupError) {
          console.error('[ExchangeRate] Failed to get rate for ' + target + ':', messageOf(lookupError));
          result[target] = 1;
        }
      }
    }
    return result;
  }

  function clearCache(): void {
    cache.clear();
    try {
      dependencies.storage().removeItem(EXCHANGE_RATE_CACHE_KEY);
    } catch (error) {
      console.warn('[ExchangeRate] Failed to save exchange rate cache:', messageOf(error));
    }
    console.info('[ExchangeRate] Cache cleared');
  }

  function getCacheStats(): CacheStats {
    const now = dependencies.now();
    return {
      size: cache.size,
      entries: [...cache].map(([pair, entry]) => ({
        pair,
        rate: entry.rate,
        age: Math.floor((now - entry.timestamp) / 60_000),
        valid: isCacheValid(entry),
      })),
    };
  }

  loadCache();
  return { getRate, convert, getBatchRates, fetchRate, clearCache, getCacheStats };
}

export type ExchangeRateService = ReturnType<typeof createExchangeRateService>;

/** The one service of the front end. */
export const exchangeRateService: ExchangeRateService = createExchangeRateService({
  latestRatesUrl: () => settings.latestRatesUrl,
  fetch: (...args) => fetch(...args),
  storage: () => window.localStorage,
  now: () => Date.now(),
});
