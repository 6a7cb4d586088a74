// A Node environment that notes every read of a name the page has and Node lacks (`window`, `document`,
// `navigator`, `localStorage`, the element classes …). Each such name answers undefined, as in Node, so the code
// under test takes the branch it would take in the node environment; the first reader of each name from each
// place is kept for the report written by ./setup.ts.
import type { Environment } from 'vitest/environments';

type Readers = Map<string, string>;
type ProbedGlobal = typeof globalThis & { __pageGlobalReads?: Readers };

const RUNNER_FRAME = /\/vitest\/|\/@vitest\//;

function firstReader(): string {
  const frames = (new Error().stack ?? '').split('\n').slice(3);
  return frames.find((frame) => !RUNNER_FRAME.test(frame) && frame.includes('/'))?.trim() ?? 'unknown';
}

async function pageOnlyNames(global: object): Promise<string[]> {
  // The package ships no types; only its window's own property names are needed.
  const pageLibrary = 'jsdom';
  const { JSDOM } = (await import(pageLibrary)) as { JSDOM: new (html: string) => { window: object & { close(): void } } };
  const page = new JSDOM('<!DOCTYPE html>').window;
  const names = Object.getOwnPropertyNames(page).concat(['window', 'self', 'top', 'parent', 'localStorage', 'sessionStorage']);
  page.close();
  return [...new Set(names)].filter((name) => !(name in global));
}

export default <Environment>{
  name: 'page-globals',
  viteEnvironment: 'ssr',
  async setup(global: ProbedGlobal) {
    const reads: Readers = new Map();
    global.__pageGlobalReads = reads;
    const names = await pageOnlyNames(global);
    for (const name of names) {
      Object.defineProperty(global, name, {
        configurable: true,
        get() {
          const reader = firstReader();
          const key = `${name} @ ${reader}`;
          if (!reads.has(key)) reads.set(key, reader);
          return undefined;
        },
        // A test that sets one of these names gets a plain value from then on.
        set(value: unknown) {
          Object.defineProperty(global, name, { configurable: true, writable: true, value });
        },
      });
    }
    return {
      teardown() {
        for (const name of names) delete (global as Record<string, unknown>)[name];
        delete global.__pageGlobalReads;
      },
    };
  },
};
