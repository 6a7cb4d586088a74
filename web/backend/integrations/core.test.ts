import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startLoopbackServer, type LoopbackServer } from '../testing/loopbackServer';
import { Core } from './core';
import { FAILURE_MESSAGES, NOT_AUTHENTICATED_MESSAGE, OFFLINE_MESSAGES } from './messages';
import { configureIntegrations, resetIntegrations, type StorageBucketApi } from './services';

let server: LoopbackServer;
let online = true;
let session: { access_token: string } | null = { access_token: 'token-1' };

beforeAll(async () => {
  server = await startLoopbackServer();
});
afterAll(() => server.close());

beforeEach(() => {
  online = true;
  session = { access_token: 'token-1' };
  server.requests.length = 0;
  for (const method of ['info', 'warn', 'error'] as const) vi.spyOn(console, method).mockImplementation(() => {});
  configureIntegrations({
    isOnline: () => online,
    session: async () => session,
    fetch: async (input, init) => fetch(input, init?.body instanceof FormData ? await asMultipart(init) : init),
    backendUrl: () => server.url,
    backendPublicKey: () => 'public-key',
  });
});
afterEach(() => {
  resetIntegrations();
  vi.restoreAllMocks();
});

// The test page's FormData is jsdom's, which Node's fetch cannot send; browsers send it themselves.
async function asMultipart(init: RequestInit): Promise<RequestInit> {
  const boundary = 'test-boundary';
  const parts: Uint8Array[] = [];
  const text = (value: string) => parts.push(new TextEncoder().encode(value));
  for (const [name, value] of (init.body as FormData).entries()) {
    if (typeof value === 'string') text(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`);
    else {
      text(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"; filename="${value.name}"\r\nContent-Type: ${value.type}\r\n\r\n`);
      parts.push(new Uint8Array(await value.arrayBuffer()));
      text('\r\n');
    }
  }
  text(`--${boundary}--\r\n`);
  const headers = { ...(init.headers as Record<string, string>), 'Content-Type': `multipart/form-data; boundary=${boundary}` };
  const body = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
  parts.reduce((offset, part) => (body.set(part, offset), offset + part.length), 0);
  return { ...init, headers, body };
}

const file = () => new File([new Uint8Array([1, 2, 3])], 'Receipt é 1.png', { type: 'image/png' });

const calls = [
  ['UploadFile', () => Core.UploadFile({ file: file() })],
  ['InvokeLLM', () => Core.InvokeLLM({ prompt: 'hello' })],
  ['SendEmail', () => Core.SendEmail({ to: 'a@b.test', subject: 's', body: 'b', html: '<p>b</p>' })],
  ['ExtractDataFromUploadedFile', () => Core.ExtractDataFromUploadedFile({ file_url: 'x', response_json_schema: {} })],
  ['GenerateImage', () => Core.GenerateImage({ prompt: 'p', size: '512x512' })],
  ['CreateFileSignedUrl', () => Core.CreateFileSignedUrl({ file_path: 'receipts/a.png', expires_in: 60 })],
  ['UploadPrivateFile', () => Core.UploadPrivateFile({ file: file() })],
] as const;

describe('Core refusals', () => {
  const offlineTexts: Record<(typeof calls)[number][0], string> = {
    UploadFile: 'File upload requires internet connection',
    InvokeLLM: 'AI features require internet connection',
    SendEmail: 'Email sending requires internet connection',
    ExtractDataFromUploadedFile: 'File extraction requires internet connection',
    GenerateImage: 'Image generation requires internet connection',
    CreateFileSignedUrl: 'Signed URL creation requires internet connection',
    UploadPrivateFile: 'File upload requires internet connection',
  };

  it.each(calls)('%s refuses offline with its own text and sends nothing', async (operation, call) => {
    online = false;
    await expect(call()).rejects.toThrow(offlineTexts[operation]);
    expect(OFFLINE_MESSAGES[operation]).toBe(offlineTexts[operation]);
    expect(server.requests).toHaveLength(0);
  });

  it.each(calls)('%s without a session asks the user to sign in again', async (_operation, call) => {
    session = null;
    await expect(call()).rejects.toThrow(NOT_AUTHENTICATED_MESSAGE);
    expect(server.requests).toHaveLength(0);
  });

});

describe('Core edge-function requests', () => {
  const functionCalls = calls.filter(([operation]) => operation !== 'UploadFile');

  it.each([
    ['InvokeLLM', 'invoke-ai', { prompt: 'hello' }],
    ['SendEmail', 'send-email', { to: 'a@b.test', subject: 's', body: 'b', html: '<p>b</p>' }],
    ['ExtractDataFromUploadedFile', 'extract-file-data', { file_url: 'x', response_json_schema: {} }],
    ['GenerateImage', 'generate-image', { prompt: 'p', size: '512x512' }],
    ['CreateFileSignedUrl', 'create-signed-url', { file_path: 'receipts/a.png', expires_in: 60 }],
  ] as const)('%s POSTs JSON to /functions/v1/%s with the bearer token and answers the JSON', async (operation, name, body) => {
    server.reply(() => ({ status: 200, body: '{"ok":true}' }));
    const call = functionCalls.find(([candidate]) => candidate === operation)![1];
    await expect(call()).resolves.toEqual({ ok: true });
    const [request] = server.requests;
    expect(request.method).toBe('POST');
    expect(request.path).toBe('/functions/v1/' + name);
    expect(request.headers.authorization).toBe('Bearer token-1');
    expect(request.headers['content-type']).toBe('application/json');
    expect(JSON.parse(request.body.toString())).toEqual(body);
  });

  it('sends a private upload as a multipart form with private = "true"', async () => {
    server.reply(() => ({ status: 200, body: '{"file_url":"x"}' }));
    await Core.UploadPrivateFile({ file: file() });
    const [request] = server.requests;
    expect(request.path).toBe('/functions/v1/upload-file');
    expect(request.headers['content-type']).toMatch(/^multipart\/form-data; boundary=/);
    const text = request.body.toString('latin1');
    expect(text).toMatch(/name="private"\r\n\r\ntrue\r\n/);
    expect(text).toMatch(/name="file"; filename=/);
  });

  it('sends a schema given as json_schema under response_json_schema', async () => {
    server.reply(() => ({ status: 200, body: '{}' }));
    await Core.ExtractDataFromUploadedFile({ file_url: 'u', json_schema: { type: 'object' } });
    expect(JSON.parse(server.requests[0].body.toString())).toEqual({ file_url: 'u', response_json_schema: { type: 'object' } });
  });

  it.each(functionCalls)('%s fails with the service\'s error text, else its own failure text', async (operation, call) => {
    server.reply(() => ({ status: 503, body: '{"error":"Assistant provider is not configured"}' }));
    await expect(call()).rejects.toThrow('Assistant provider is not configured');
    server.reply(() => ({ status: 404, body: 'no such function', contentType: 'text/plain' }));
    await expect(call()).rejects.toThrow(FAILURE_MESSAGES[operation as keyof typeof FAILURE_MESSAGES]);
  });
});

describe('UploadFile', () => {
  function fakeBucket(overrides: Partial<StorageBucketApi> = {}) {
    const uploads: Array<{ path: string; size: number; contentType: string }> = [];
    const bucket: StorageBucketApi = {
      upload: async (path, body, options) => {
        uploads.push({ path, size: body instanceof Blob ? body.size : body.byteLength, contentType: options.contentType });
        return { error: null };
      },
      createSignedUrl: async (path, seconds) => ({ data: { signedUrl: `${server.url}/sign/${path}?s=${seconds}` }, error: null }),
      download: async () => ({ data: null, error: { message: 'unused' } }),
      ...overrides,
    };
    const buckets: string[] = [];
    configureIntegrations({ bucket: (name) => (buckets.push(name), bucket) });
    return { uploads, buckets };
  }

  it('stores under receipts/<time>-<random>-<ASCII name> in "uploads" and answers both addresses and a 3600 s link', async () => {
    const { uploads, buckets } = fakeBucket();
    const answer = await Core.UploadFile({ file: file() });
    expect(buckets).toEqual(['uploads']);
    expect(uploads[0].path).toMatch(/^receipts\/\d+-[0-9a-f]{32}-Receipt_e__1\.png$/);
    expect(uploads[0]).toMatchObject({ size: 3, contentType: 'image/png' });
    expect(answer.file_url).toMatch(/\/storage\/v1\/object\/authenticated\/uploads\/receipts\/\d+-[0-9a-f]{32}-Receipt_e__1\.png$/);
    expect(answer.url).toBe(answer.file_url);
    expect(answer.signed_url).toMatch(/\?s=3600$/);
  });

  it('answers the authenticated address as the link when no signed link can be made', async () => {
    fakeBucket({ createSignedUrl: async () => ({ data: null, error: { message: 'denied' } }) });
    const answer = await Core.UploadFile({ file: file() });
    expect(answer.signed_url).toBe(answer.file_url);
  });

  it('reports a storage refusal as "Upload failed: " and the storage message', async () => {
    fakeBucket({ upload: async () => ({ error: { message: 'Payload too large' } }) });
    await expect(Core.UploadFile({ file: file() })).rejects.toThrow('Upload failed: Payload too large');
  });
});
