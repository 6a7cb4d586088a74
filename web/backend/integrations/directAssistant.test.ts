import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { assistantFailureMessage, assistantReplyText, directAssistantRequest, encodeDocument, parseAssistantText, scaledSize, stripCodeFences } from './directAssistant';
import { configureIntegrations, resetIntegrations } from './services';
import { startLoopbackServer, type LoopbackServer } from '../testing/loopbackServer';

describe('assistant answers', () => {
  it.each([
    ['```json\n{"total": 12}\n```', '{"total": 12}'],
    ['```\n[1,2]\n```', '[1,2]'],
    ['  {"a":1}  ', '{"a":1}'],
    ['Here:```json{"a":1}```', 'Here:{"a":1}'],
    ['```json\n{"a":"```"}\n```', '{"a":""}'],
  ])('strips every fence marker of %j', (text, expected) => {
    expect(stripCodeFences(text)).toBe(expected);
  });

  it('parses the reply text, taking text before content', () => {
    expect(parseAssistantText(assistantReplyText({ text: '```json\n{"vendor":"Shell"}\n```', content: 'x' }))).toEqual({ vendor: 'Shell' });
    expect(assistantReplyText({ content: '{}' })).toBe('{}');
    expect(() => assistantReplyText({})).toThrow('The assistant answered no text');
    expect(() => parseAssistantText('not json')).toThrow();
  });
});

describe('documents sent to the assistant', () => {
  it.each([
    [4000, 3000, 1500, 1125],
    [3000, 4000, 1125, 1500],
    [1500, 800, 1500, 800],
    [640, 480, 640, 480],
    [3001, 1, 1500, 1],
  ])('a %i × %i picture is sent at %i × %i', (width, height, sentWidth, sentHeight) => {
    expect(scaledSize(width, height)).toEqual({ width: sentWidth, height: sentHeight });
  });

  it('sends pictures as JPEG and other files unchanged with their own type (PDF when none)', async () => {
    const scaled = new Blob([new Uint8Array([9, 9])], { type: 'image/jpeg' });
    const picture = await encodeDocument(new Blob([new Uint8Array([1, 2, 3])], { type: 'image/png' }), async () => scaled);
    expect(picture).toEqual({ base64: 'CQk=', media_type: 'image/jpeg' });
    const pdf = await encodeDocument(new Blob([new TextEncoder().encode('%PDF')], { type: 'application/pdf' }));
    expect(pdf).toEqual({ base64: 'JVBERg==', media_type: 'application/pdf' });
    const untyped = await encodeDocument(new Blob([new Uint8Array([1])]));
    expect(untyped.media_type).toBe('application/pdf');
  });
});

describe('directAssistantRequest', () => {
  let server: LoopbackServer;
  let online = true;

  beforeAll(async () => {
    server = await startLoopbackServer();
  });
  afterAll(() => server.close());
  beforeEach(() => {
    online = true;
    server.requests.length = 0;
    configureIntegrations({
      isOnline: () => online,
      session: async () => ({ access_token: 'token-9' }),
      fetch: (input, init) => fetch(input, init),
      backendUrl: () => server.url,
      backendPublicKey: () => 'public-key',
    });
  });
  afterEach(() => resetIntegrations());

  it('POSTs the direct body with token and key, and parses the fenced reply', async () => {
    server.reply(() => ({ status: 200, body: JSON.stringify({ text: '```json\n{"amount": 42.5}\n```' }) }));
    const body = { prompt: 'Read this receipt', inline_image: { base64: 'AA==', media_type: 'image/jpeg' }, model: 'claude-haiku-4-5-20251001' };
    await expect(directAssistantRequest(body)).resolves.toEqual({ amount: 42.5 });
    const [request] = server.requests;
    expect(request.path).toBe('/functions/v1/invoke-ai');
    expect(request.headers).toMatchObject({ authorization: 'Bearer token-9', apikey: 'public-key', 'content-type': 'application/json' });
    expect(JSON.parse(request.body.toString())).toEqual(body);
  });

  it('fails with the reply status when the function refuses, and offline without sending', async () => {
    server.reply(() => ({ status: 503, body: '{"error":"not configured"}' }));
    await expect(directAssistantRequest({ prompt: 'x' })).rejects.toMatchObject({ status: 503, message: 'AI service returned HTTP 503 \u2014 {"error":"not configured"}' });
    online = false;
    await expect(directAssistantRequest({ prompt: 'x' })).rejects.toThrow('AI features require internet connection');
    expect(server.requests).toHaveLength(1);
  });
});

describe('assistantFailureMessage', () => {
  it.each([
    [503, '{"error":"x"}', 'AI service returned HTTP 503 \u2014 {"error":"x"}'],
    [500, '', 'AI service returned HTTP 500'],
    [502, 'a'.repeat(250), 'AI service returned HTTP 502 \u2014 ' + 'a'.repeat(200)],
  ])('HTTP %i', (status, body, message) => {
    expect(assistantFailureMessage(status, body)).toBe(message);
  });
});
