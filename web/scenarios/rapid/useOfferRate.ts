// The rate of the offer's currency, looked up when the review opens (and again on "Retry"), never when only
// the contingency changes.
import { useCallback, useRef, useState } from 'react';
import type { Decimal } from '../../budget/money';
import { OfferRateUnavailable, resolveOfferRate, type OfferRateSources } from './offerRate';

export type OfferRateLookup =
  | { status: 'idle' }
  | { status: 'loading' }
  | { status: 'ready'; rate: Decimal; currency: string }
  | { status: 'failed'; message: string };

/** `lookup(currency)` starts a lookup; the answer of an earlier lookup that finishes late is dropped. */
export function useOfferRate(sources: OfferRateSources | null) {
  const [state, setState] = useState<OfferRateLookup>({ status: 'idle' });
  const latest = useRef(0);
  const lookup = useCallback(
    (currency: string) => {
      if (!sources) return;
      const ticket = ++latest.current;
      setState({ status: 'loading' });
      resolveOfferRate(currency, sources).then(
        (rate) => {
          if (ticket === latest.current) setState({ status: 'ready', rate, currency });
        },
        (error: unknown) => {
          if (ticket !== latest.current) return;
          const message = error instanceof OfferRateUnavailable ? error.message : 'Could not get a valid exchange rate. Please try again.';
          setState({ status: 'failed', message });
        },
      );
    },
    [sources],
  );
  return { rate: state, lookup };
}
