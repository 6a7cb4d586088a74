import { createClient } from '@supabase/supabase-js';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { EDGE_FUNCTIONS_OFFLINE_MESSAGE, functions } from './client';
import { createEdgeFunctionInvoker } from './edgeFunctionInvoker';
import { startLoopbackServer, type LoopbackServer, type Reply } from './testing/loopbackServer';

let server: LoopbackServer;
let invokeEdgeFunction: ReturnType<typeof createEdgeFunctionInvoker>;
let client: ReturnType<typeof createClient>;

beforeAll(async () => {
  server = await startLoopbackServer();
  client = createClient(server.url, 'public-key', { auth: { persistSession: false, autoRefreshToken: false } });
  invokeEdgeFunction = createEdgeFunctionInvoker(() => client.functions);
});
afterAll(() => server.close());
beforeEach(() => {
  for (const method of ['error', 'warn'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('invokeEdgeFunction through the real backend client', () => {
  it.each<[string, Reply, { message: string; bodyText?: string | null; bodyJson?: unknown }]>([
    [
      '400 with a JSON error keeps the whole body',
      { status: 400, body: '{"error":"Flight not found","code":"NF"}' },
      { message: 'Flight not found', bodyText: '{"error":"Flight not found","code":"NF"}', bodyJson: { error: 'Flight not found', code: 'NF' } },
    ],
    ['500 with a JSON message', { status: 500, body: '{"message":"Provider down"}' }, { message: 'Provider down', bodyJson: { message: 'Provider down' } }],
    ['502 with plain text', { status: 502, body: 'Bad gateway', contentType: 'text/plain' }, { message: 'Bad gateway', bodyText: 'Bad gateway', bodyJson: null }],
    [
      '404 with an empty body falls back to the client error',
      { status: 404, body: '' },
      { message: 'Edge Function returned a non-2xx status code', bodyText: null, bodyJson: null },
    ],
    ['200 carrying error', { status: 200, body: '{"error":"Venue lookup is not configured"}' }, { message: 'Venue lookup is not configured' }],
  ])('%s', async (_case, reply, expected) => {
    server.reply(() => reply);
    const answer = await invokeEdgeFunction('flight-lookup', { flight: 'BA1' });
    expect(answer.data).toBeNull();
    expect(answer.error).toMatchObject(expected);
  });

  it('answers the data of a successful call and sends the body as JSON', async () => {
    server.requests.length = 0;
    server.reply(() => ({ status: 200, body: '{"flights":[1]}' }));
    await expect(invokeEdgeFunction('flight-lookup', { flight: 'BA1' })).resolves.toEqual({ data: { flights: [1] }, error: null });
    expect(server.requests.at(-1)?.path).toBe('/functions/v1/flight-lookup');
    expect(JSON.parse(server.requests.at(-1)!.body.toString())).toEqual({ flight: 'BA1' });
  });

  it('answers a thrown failure as an error object and never throws', async () => {
    const throwing = createEdgeFunctionInvoker(() => ({
      invoke: async () => {
        throw new Error('socket hang up');
      },
    }));
    await expect(throwing('venue-lookup')).resolves.toEqual({ data: null, error: { message: 'socket hang up' } });
    const silent = createEdgeFunctionInvoker(() => ({
      invoke: async () => {
        throw new Error('');
      },
    }));
    await expect(silent('venue-lookup')).resolves.toEqual({ data: null, error: { message: 'Failed to invoke function' } });
  });

  it('differs from functions.invoke, which refuses offline by itself', async () => {
    const onLine = vi.spyOn(window.navigator, 'onLine', 'get').mockReturnValue(false);
    try {
      const pageCall = await functions.invoke('flight-lookup', {});
      expect(pageCall.data).toBeNull();
      expect(pageCall.error?.message).toBe(EDGE_FUNCTIONS_OFFLINE_MESSAGE);
      // The invoker sends anyway; the loopback server answers, so the reply decides.
      server.reply(() => ({ status: 503, body: '{"error":"Flight lookup is not configured"}' }));
      const wrapped = await invokeEdgeFunction('flight-lookup', {});
      expect(wrapped.error?.message).toBe('Flight lookup is not configured');
    } finally {
      onLine.mockRestore();
    }
  });

  it('keeps the client\'s own error unchanged in functions.invoke but digs out the body text in invokeEdgeFunction', async () => {
    server.reply(() => ({ status: 400, body: '{"error":"Mailbox not connected"}' }));
    const direct = await client.functions.invoke('get-email-connection-status', { body: {} });
    expect(direct.error?.message).toBe('Edge Function returned a non-2xx status code');
    const wrapped = await invokeEdgeFunction('get-email-connection-status', {});
    expect(wrapped.error?.message).toBe('Mailbox not connected');
    expect(wrapped.error?.name).toBe('FunctionsHttpError');
  });
});
