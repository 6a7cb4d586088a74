// Every unit test gets a fresh in-memory IndexedDB, as the browser store expects one.
import 'fake-indexeddb/auto';
import { Blob as NodeBlob, File as NodeFile } from 'node:buffer';

// Everything below is for files that run in the page environment. A file marked `@vitest-environment node` has no
// page: it skips loading the screen-testing library (React's DOM renderer with it), which was most of this set-up's cost.
const pageEnvironment = typeof window !== 'undefined';

// The browser's lock manager, which the store's tabs share (jsdom has none): a fresh one for every test, so that a
// request an earlier test left hanging never holds a later test's store.
if (pageEnvironment) {
  const { beforeEach } = await import('vitest');
  const { installTabLockManager } = await import('./store/testing/tabLockManager');
  beforeEach(() => {
    installTabLockManager();
  });
}

// Waiting for something on screen allows a loaded machine (parallel suites, a build) more than the default second;
// a test that waits for something that never comes still fails.
if (pageEnvironment) {
  const { configure } = await import('@testing-library/react');
  configure({ asyncUtilTimeout: 5000 });
}

// The page environment replaces FormData, Blob and File with jsdom's, which Node's fetch does not know: it would
// send a form as the text "[object FormData]", so a multipart upload never reached a server in a test (and the
// environment's own conversion drops the files' names). Such a body is rebuilt from Node's classes, as a
// browser would send it.
if (pageEnvironment && globalThis.fetch) {
  const nodeFetch = globalThis.fetch;
  const NodeFormData = (await new Response('', { headers: { 'Content-Type': 'application/x-www-form-urlencoded' } }).formData()).constructor as typeof FormData;
  const nodeFile = async (value: Blob) => new NodeFile([new Uint8Array(await value.arrayBuffer())], (value as File).name ?? 'blob', { type: value.type });
  const nodeBody = async (body: FormData | Blob): Promise<BodyInit> => {
    if (body instanceof Blob) return new NodeBlob([new Uint8Array(await body.arrayBuffer())], { type: body.type }) as Blob;
    const form = new NodeFormData();
    for (const [key, value] of body.entries()) {
      if (typeof value === 'string') form.append(key, value);
      else form.append(key, (await nodeFile(value)) as unknown as Blob, value.name);
    }
    return form;
  };
  globalThis.fetch = async (input: RequestInfo | URL, init?: RequestInit) =>
    init?.body instanceof FormData || init?.body instanceof Blob ? nodeFetch(input, { ...init, body: await nodeBody(init.body) }) : nodeFetch(input, init);
}
