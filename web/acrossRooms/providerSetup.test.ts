import { describe, expect, it, vi } from 'vitest';
import { createEdgeFunctionInvoker } from '../backend/edgeFunctionInvoker';
import { lookUpHotel } from '../logistics/stays/hotelAutoFill';
import { failureText, notSetUpText } from '../foundation/feedback/providerSetup';

// The server's refusals when a service has no setting, as it words them.
const refusals = [
  ["The assistant's model provider is not configured (set TOURVANE_MODEL_PROVIDER_URL)", "The assistant's model provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_MODEL_PROVIDER_URL."],
  ['The places provider is not configured (set TOURVANE_PLACES_PROVIDER_URL)', 'The places provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_PLACES_PROVIDER_URL.'],
  ['The product site is not configured (set TOURVANE_PRODUCT_SITE_URL to its address)', 'The product site is not set up on this server yet. An administrator can turn it on by setting TOURVANE_PRODUCT_SITE_URL.'],
  ['Road routing is not configured: set TOURVANE_ROAD_ROUTING_URL.', 'Road routing is not set up on this server yet. An administrator can turn it on by setting TOURVANE_ROAD_ROUTING_URL.'],
  ['Exchange rates are not configured (set TOURVANE_LATEST_RATES_URL and TOURVANE_DATED_RATES_URL)', 'Exchange rates are not set up on this server yet. An administrator can turn them on by setting TOURVANE_LATEST_RATES_URL and TOURVANE_DATED_RATES_URL.'],
] as const;

describe('a service this server has not set up', () => {
  it.each(refusals)('%j reads as a sentence naming its setting', (refusal, sentence) => {
    expect(notSetUpText(new Error(refusal))).toBe(sentence);
    expect(notSetUpText({ error: refusal })).toBe(sentence);
    expect(notSetUpText(sentence)).toBe(sentence);
  });

  it.each([['Flight not found'], ['Venue lookup is not configured'], ['invalid input'], ['']])('%j is another failure: the screen keeps its own words', (text) => {
    expect(failureText(new Error(text), 'Could not find it.')).toBe('Could not find it.');
  });

  it('the hotel Auto-Fill says the places provider is not set up instead of asking to enter details by hand', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const refusal = Object.assign(new Error('Edge Function returned a non-2xx status code'), {
      context: new Response(JSON.stringify({ error: refusals[1][0] }), { status: 503 }),
    });
    const invoke = createEdgeFunctionInvoker(() => ({ invoke: async () => ({ data: null, error: refusal }) }));
    const outcome = await lookUpHotel('Hotel Nord', { city: 'Oslo', country: 'NO' }, false, (body) => invoke('venue-lookup', body));
    expect(outcome).toEqual({ kind: 'alert', message: refusals[1][1] });
  });
});
