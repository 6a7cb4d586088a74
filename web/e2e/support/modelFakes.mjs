// A fake model provider on loopback behind a second server instance, for walks that use the assistant: the
// provider answers each prompt with the canned answer of the first entry whose words the prompt contains.
import { after, before } from 'node:test';
import { startExtraServer, startFakeProvider } from '../../../backend/tests/features/support/extraServer.mjs';

/**
 * Starts both before the file's first test and stops them after its last. `answers` is a list of
 * [words in lower case, answer]; a prompt matching none gets `fallback`. Read `provider` (its `requests`) and
 * `server` (its `url`) inside tests.
 */
export function useFakeModel(answers, fallback = { actions: [], summary: '' }) {
  const fake = { provider: undefined, server: undefined };
  before(async () => {
    fake.provider = await startFakeProvider((_, body) => {
      const found = answers.find(([words]) => String(body?.prompt ?? '').toLowerCase().includes(words));
      return { status: 200, body: { answer: found ? found[1] : fallback } };
    });
    fake.server = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: fake.provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'e2e-model-key' });
  });
  after(async () => {
    await fake.server?.stop();
    await fake.provider?.stop();
  });
  return fake;
}

/** Sends the page's requests to the named assistant functions (`invoke-ai` unless told) to the fake's server. */
export async function routeAssistantToFake(page, backend, fake, functions = ['invoke-ai']) {
  for (const name of functions) {
    await page.route(`${backend.BACKEND_URL}/functions/v1/${name}`, async (route) => {
      await route.fulfill({ response: await route.fetch({ url: `${fake.server.url}/functions/v1/${name}` }) });
    });
  }
}
