// Conversion rates between two currencies. Today's rate comes from the latest-rates service (the
// `latestRatesUrl` setting) and is kept for 24 hours in local storage. `getRate` never fails: with the
// service unreachable it answers the last rate it knew for the pair however old, and with none 1 (a
// conversion then keeps the amount unchanged); `getKnownRate` answers the same but rejects when no rate
// was ever known, for callers that must not store an amount unconverted. `fetchFxRate` answers the rate
// of a given day from the dated-rates service (`datedRatesUrl`), falling back to today's latest rate.
//
//   const rate = await exchangeRateService.getRate('EUR', 'GBP');   // units of GBP per euro
//   const { rate, dateUsed } = await fetchFxRate('EUR', 'GBP', '2025-06-08');

import { settings } from '../foundation/settings';
import { Decimal, type DecimalInput } from '../budget/money';
import { notSetUpMessage, notSetUpText } from '../foundation/feedback/providerSetup';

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
  /** Base address of the dated-rates service; empty when none is configured. */
  datedRatesUrl: () => string;
  fetch: typeof fetch;
  storage: () => Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  now: () => number;
}

export interface DatedRate {
  rate: number;
  /** "yyyy-MM-dd": the day whose rate it is (the dated service may answer an earlier working day). */
  dateUsed: string;
  /** DATED_RATE_SOURCE, or "latest" when today's rate stood in. */
  source: string;
}

/** The tag of an answer of the dated-rates service. */
export const DATED_RATE_SOURCE = 'dated';
export const LATEST_RATE_SOURCE = 'latest';

const LATEST_SETTING = 'TOURVANE_LATEST_RATES_URL';
const DATED_SETTING = 'TOURVANE_DATED_RATES_URL';
const CURRENCY_CODE = /^[A-Z]{3}$/;
const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A three-letter currency code as the services expect it; anything else is refused before a request. */
function currencyCode(code: string): string {
  if (typeof code !== 'string' || !CURRENCY_CODE.test(code)) throw new Error('Not a currency code: ' + String(code));
  return code;
}

/** The local calendar day of a moment, "yyyy-MM-dd". */
export function localDay(moment: Date): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}

/** A "yyyy-MM-dd" day that exists in the calendar; anything else is refused before a request. */
function calendarDay(day: string): string {
  const parts = DAY.exec(day);
  const moment = parts ? new Date(Date.UTC(Number(parts[1]), Number(parts[2]) - 1, Number(parts[3]))) : null;
  if (!moment || moment.toISOString().slice(0, 10) !== day) throw new Error('Not a day (yyyy-MM-dd): ' + day);
  return day;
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

  function serviceUrl(setting: () => string): string {
    return setting().trim().replace(/\/+$/, '');
  }

  /** The latest rates of `base` against every currency the service knows. */
  async function latestRates(base: string): Promise<Record<string, unknown>> {
    const baseUrl = serviceUrl(dependencies.latestRatesUrl);
    if (!baseUrl) throw new Error(notSetUpMessage('Exchange rates', [LATEST_SETTING]));
    const response = await dependencies.fetch(`${baseUrl}/${encodeURIComponent(currencyCode(base))}`);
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

  /**
   * Today's rate as `getRate` finds it; rejects with the fetch's own error when no rate was ever known for the
   * pair (so that an unset service is still named by the caller).
   */
  async function lookupRate(from: string, to: string): Promise<number> {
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
    } catch (error) {
      if (!entry) throw error;
      console.warn('[ExchangeRate] Using expired cache as fallback for ' + from + ' -> ' + to);
      return entry.rate;
    }
  }

  async function getRate(from: string, to: string): Promise<number> {
    try {
      return await lookupRate(from, to);
    } catch {
      console.error('[ExchangeRate] Failed to get rate, using 1:1 as fallback');
      return 1;
    }
  }

  /**
   * As `getRate`, but rejects when no rate was ever known for the pair (never 1 by default): with the
   * not-set-up sentence when no rates service is configured, else "No exchange rate known for …".
   */
  async function getKnownRate(from: string, to: string): Promise<number> {
    try {
      return await lookupRate(from, to);
    } catch (error) {
      console.error('[ExchangeRate] No rate known for ' + from + ' -> ' + to);
      if (notSetUpText(error)) throw error;
      throw new Error('No exchange rate known for ' + from + ' -> ' + to, { cause: error });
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

  /** The rate of one day: the dated service, else today's latest rate; rejects when neither answers. */
  async function fetchFxRate(from: string, to: string, date?: string | Date | null): Promise<DatedRate> {
    if (!from || !to) throw new Error('fetchFxRate: from + to required');
    const today = localDay(new Date(dependencies.now()));
    if (from === to) return { rate: 1, dateUsed: today, source: DATED_RATE_SOURCE };
    const day = typeof date === 'string' ? calendarDay(date) : date instanceof Date ? localDay(date) : today;
    currencyCode(from);
    currencyCode(to);
    const datedUrl = serviceUrl(dependencies.datedRatesUrl);
    if (!datedUrl && !serviceUrl(dependencies.latestRatesUrl)) {
      throw new Error(notSetUpMessage('Exchange rates', [LATEST_SETTING, DATED_SETTING]));
    }
    if (datedUrl) {
      try {
        const query = `?from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`;
        const response = await dependencies.fetch(`${datedUrl}/${encodeURIComponent(day)}${query}`);
        if (response.ok) {
          const answer = (await response.json()) as { date?: unknown; rates?: Record<string, unknown> };
          const rate = answer?.rates?.[to];
          if (isPositiveRate(rate)) {
            const dateUsed = typeof answer.date === 'string' && DAY.test(answer.date) ? answer.date : day;
            return { rate, dateUsed, source: DATED_RATE_SOURCE };
          }
        }
      } catch (error) {
        console.warn('[fxRate] dated rate ' + from + ' -> ' + to + ' for ' + day + ' failed, falling back to latest:', messageOf(error));
      }
    }
    try {
      const rate = (await latestRates(from))[to];
      if (isPositiveRate(rate)) return { rate, dateUsed: today, source: LATEST_RATE_SOURCE };
    } catch (error) {
      console.warn('[fxRate] fallback also failed:', messageOf(error));
    }
    throw new Error('Could not fetch ' + from + '→' + to + ' rate for ' + day);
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
  return { getRate, getKnownRate, convert, getBatchRates, fetchRate, fetchFxRate, clearCache, getCacheStats };
}

export type ExchangeRateService = ReturnType<typeof createExchangeRateService>;

/** The one service of the front end. */
export const exchangeRateService: ExchangeRateService = createExchangeRateService({
  latestRatesUrl: () => settings.latestRatesUrl,
  datedRatesUrl: () => settings.datedRatesUrl,
  fetch: (...args) => fetch(...args),
  storage: () => window.localStorage,
  now: () => Date.now(),
});

/** The rate of a day (see `fetchFxRate` of the service); used by actual receipts. */
export function fetchFxRate(from: string, to: string, date?: string | Date | null): Promise<DatedRate> {
  return exchangeRateService.fetchFxRate(from, to, date);
}
