// The rate that converts an offer into GBP: 1 for GBP; otherwise the exchange-rate service's rate when it
// knows one, else the assistant's answer to the rate question. A rate that is not a positive number stops
// the review with a message and a retry: an offer is never priced at a made-up 1.
import { Decimal } from '../../budget/money';

export interface OfferRateSources {
  /** The exchange-rate service's rate of a pair it knows; rejects when it knows none. */
  knownRate(from: string, to: string): Promise<number>;
  /** The assistant's answer to a prompt (with internet context). */
  ask(args: { prompt: string; add_context_from_internet: boolean }): Promise<unknown>;
}

export class OfferRateUnavailable extends Error {
  constructor(readonly currency: string) {
    super(`Could not get a valid exchange rate from ${currency} to GBP. Check your connection and try again.`);
    this.name = 'OfferRateUnavailable';
  }
}

export function rateQuestion(currency: string): string {
  return `What is the current exchange rate from ${currency} to GBP? Return ONLY a number (e.g., 0.79 if 1 ${currency} = 0.79 GBP)`;
}

const PLAIN_NUMBER = /^\d+(?:\.\d+)?$/;

/**
 * The rate in an answer that is only a number ("0.85", "0.85." or {text: "0.85"}); null for anything else,
 * a sentence included ("1 EUR = 0.85 GBP" holds two numbers and would read as 1), and for 0.
 */
export function readRateAnswer(answer: unknown): Decimal | null {
  const raw = typeof answer === 'number' ? String(answer) : typeof answer === 'string' ? answer : (answer as { text?: unknown } | null)?.text;
  if (typeof raw !== 'string' && typeof raw !== 'number') return null;
  const text = String(raw).trim().replace(/\.$/, '');
  if (!PLAIN_NUMBER.test(text)) return null;
  const rate = Decimal.from(text);
  return rate.isPositive() ? rate : null;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export async function resolveOfferRate(currency: string, sources: OfferRateSources): Promise<Decimal> {
  if (currency === 'GBP') return Decimal.from(1);
  try {
    const known = await sources.knownRate(currency, 'GBP');
    if (Number.isFinite(known) && known > 0) return Decimal.from(known);
  } catch (error) {
    console.warn('[RapidBudget] No known rate ' + currency + ' -> GBP, asking the assistant:', messageOf(error));
  }
  try {
    const rate = readRateAnswer(await sources.ask({ prompt: rateQuestion(currency), add_context_from_internet: true }));
    if (rate) return rate;
    console.error('[RapidBudget] The assistant answered no readable rate for ' + currency);
  } catch (error) {
    console.error('[RapidBudget] Rate question failed for ' + currency + ':', messageOf(error));
  }
  throw new OfferRateUnavailable(currency);
}
