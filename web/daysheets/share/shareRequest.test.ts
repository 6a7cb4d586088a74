// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { allSectionsTicked, callShareFunction, createRequest, generateHint, shareEntryLines, type ShareOptions } from './shareRequest';

const form = { tourId: 't1', dayIds: ['d1'], options: allSectionsTicked(), password: '', locked: false, expiresIn: '30d' as const };
const none = Object.fromEntries(Object.keys(allSectionsTicked()).map((key) => [key, false])) as ShareOptions;

describe('createRequest', () => {
  it.each([
    ['', null],
    ['   ', null],
    ['  open sesame ', 'open sesame'],
  ])('password %j is sent as %j', (password, sent) => {
    expect(createRequest({ ...form, password })).toMatchObject({ password: sent });
  });

  it('sends the days, the seven flags, the lock and the expiry', () => {
    expect(createRequest({ ...form, dayIds: ['d1', 'd2'], locked: true, expiresIn: 'never' })).toEqual({
      action: 'create',
      tour_id: 't1',
      venue_ids: ['d1', 'd2'],
      share_options: allSectionsTicked(),
      password: null,
      is_locked: true,
      expires_in: 'never',
    });
  });
});

describe('generateHint', () => {
  it.each([
    [allSectionsTicked(), 1, null],
    [none, 1, 'Pick at least one section to include.'],
    [{ ...none, include_notes: true }, 0, 'Pick at least one day to include.'],
  ])('%#', (options, days, hint) => {
    expect(generateHint(options, days)).toBe(hint);
  });
});

describe('callShareFunction', () => {
  const request = { action: 'list', tour_id: 't1', venue_id: 'd1' } as const;
  const answering = (status: number, body: unknown) => {
    const seen: { url?: string; init?: RequestInit } = {};
    const fetcher = (async (url: string, init: RequestInit) => {
      seen.url = url;
      seen.init = init;
      return new Response(JSON.stringify(body), { status });
    }) as unknown as typeof fetch;
    return { seen, fetcher };
  };

  it('posts the request with the bearer token, the public key and JSON', async () => {
    const { seen, fetcher } = answering(200, { shares: [] });
    const answer = await callShareFunction(request, { backendUrl: 'http://host/', publicKey: 'pk', accessToken: async () => 'tok', fetch: fetcher });
    expect(answer).toEqual({ shares: [] });
    expect(seen.url).toBe('http://host/functions/v1/share-daysheet-token');
    expect(seen.init?.headers).toEqual({ Authorization: 'Bearer tok', 'Content-Type': 'application/json', apikey: 'pk' });
    expect(JSON.parse(String(seen.init?.body))).toEqual(request);
  });

  it.each([
    [403, { error: 'Only an administrator of the tour can share its day sheets' }, 'Only an administrator of the tour can share its day sheets'],
    [502, 'upstream down', 'HTTP 502'],
  ])('an answer %i fails with %j', async (status, body, message) => {
    const { fetcher } = answering(status, body);
    await expect(callShareFunction(request, { backendUrl: 'http://host', publicKey: 'pk', accessToken: async () => 'tok', fetch: fetcher })).rejects.toThrow(message);
  });

  it('fails without a signed-in user', async () => {
    await expect(callShareFunction(request, { backendUrl: 'http://host', publicKey: 'pk', accessToken: async () => null })).rejects.toThrow('Not authenticated');
  });
});

describe('shareEntryLines', () => {
  it.each([
    [{ share_options: { include_schedule: true }, view_count: 1, expires_at: null, last_viewed_at: null }, '1 section', 'Expires Never • 1 view', 'Not yet viewed'],
    [{ share_options: allSectionsTicked(), view_count: 0, expires_at: '2025-07-05T12:00:00Z', last_viewed_at: null }, '7 sections', 'Expires 5 Jul 2025 • 0 views', 'Not yet viewed'],
  ])('%#', (entry, sections, expiry, lastViewed) => {
    expect(shareEntryLines({ id: 's', is_locked: false, has_password: false, ...entry })).toEqual({ sections, expiry, lastViewed });
  });
});
