// The assistant's operations of the integrations against a second local backend server that has a model
// provider (a fake on loopback): the real functions answer, and the pages get the functions' answers.
import { afterAll, describe, expect, it, vi } from 'vitest';
import { newTestAccount, setUpOnceForEveryTest, startOnLocalBackendWithNewAccount, type LocalBackend } from '../store/testing/localBackend';
// @ts-expect-error the backend's test support is plain JavaScript
import { onePixelPng, pictureReply, startExtraServer, startFakeProvider } from '../../backend/tests/features/support/extraServer.mjs';

type AppClientModule = typeof import('../app/wiring/appClient');
interface ProviderRequest { path: string; body: Record<string, unknown> }
interface Running { url: string; requests: ProviderRequest[]; stop: () => Promise<void> }

let backend: LocalBackend;
let app: AppClientModule;
let provider: Running;
let extra: Running;
const { email, password } = newTestAccount('model-ops');

function answerOf(path: string, body: Record<string, unknown>) {
  if (path === '/v1/image') return pictureReply(onePixelPng);
  if (body.response_json_schema) return { status: 200, body: { answer: '```json\n{"total": 2}\n```' } };
  return { status: 200, body: { answer: 'Hello from the model' } };
}

setUpOnceForEveryTest(async () => {
  backend = await startOnLocalBackendWithNewAccount({ email, password });
  provider = await startFakeProvider(answerOf);
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'model-key' });
  // The second server shares the local backend's database, storage and secrets; the pages talk to it.
  vi.stubEnv('TOURVANE_BACKEND_URL', extra.url);
  vi.resetModules();
  app = await import('../app/wiring/appClient');
  const { error } = await app.supabase.auth.signInWithPassword({ email, password });
  if (error) throw new Error(`Sign-in failed: ${error.message}`);
}, 60000);
afterAll(async () => {
  await extra?.stop();
  await provider?.stop();
});

const lastRequest = () => provider.requests.at(-1);

describe('the assistant operations with a model provider', () => {
  it('InvokeLLM answers the model\'s text, and the JSON it gave for a schema', async () => {
    expect(await app.appClient.integrations.Core.InvokeLLM({ prompt: 'Say hello' })).toEqual({ text: 'Hello from the model' });
    expect(lastRequest()).toMatchObject({ path: '/v1/answer', body: { prompt: 'Say hello' } });
    const schema = { type: 'object', properties: { total: { type: 'number' } } };
    expect(await app.appClient.integrations.Core.InvokeLLM({ prompt: 'Count', response_json_schema: schema })).toEqual({ total: 2 });
  });

  it('ExtractDataFromUploadedFile sends the stored file to the model and answers the data it read', async () => {
    const csv = 'item,count\nshirt,2\n';
    const { file_url } = await app.appClient.integrations.Core.UploadFile({ file: new File([csv], 'merch.csv', { type: 'text/csv' }) });
    // A stored record names the file by the server's public address (the local backend's).
    const stored = file_url.replace(extra.url, backend.url);
    const answer = await app.appClient.integrations.Core.ExtractDataFromUploadedFile({ file_url: stored, json_schema: { type: 'object' } });
    expect(answer).toEqual({ status: 'success', output: { total: 2 } });
    const documents = lastRequest()?.body.documents as Array<{ base64: string }>;
    expect(documents.map((document) => atob(document.base64))).toEqual([csv]);
  });

  it('GenerateImage answers the address of the picture, stored among the caller\'s uploads', async () => {
    const answer = (await app.appClient.integrations.Core.GenerateImage({ prompt: 'A tour poster', size: '512x512' })) as { url: string; signed_url: string };
    expect(lastRequest()).toMatchObject({ path: '/v1/image', body: { prompt: 'A tour poster', size: '512x512' } });
    expect(answer.url).toMatch(/\/storage\/v1\/object\/authenticated\/uploads\/private\/\d+-[0-9a-f]{8}-generated-image\.png$/);
    const picture = await fetch(answer.signed_url);
    expect(picture.headers.get('content-type')).toBe('image/png');
    expect(new Uint8Array(await picture.arrayBuffer())).toEqual(new Uint8Array(onePixelPng));
  });
});
