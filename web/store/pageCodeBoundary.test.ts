// @vitest-environment node
// The store runs where no page does (the desktop walk loads it alone into a page, the chaos run in Node): its
// bundle must not pull in React or the app's page code. Each entry is bundled as a build would, and every module
// the bundle reaches is checked.
import path from 'node:path';
import { rolldown } from 'rolldown';
import { expect, it } from 'vitest';

const web = path.resolve(import.meta.dirname, '..');
const ENTRIES = ['app/wiring/appClient.ts', 'store/offlineDb.ts', 'store/entities.ts', 'store/sync/engine.ts'];
const PAGE_CODE = [/\/node_modules\/react(-dom)?\//, /\/node_modules\/sonner\//, /\.tsx$/];

async function modulesReachedFrom(entry: string): Promise<string[]> {
  const reached = new Set<string>();
  const bundle = await rolldown({
    input: path.join(web, entry),
    logLevel: 'silent',
    plugins: [
      { name: 'assets', load: (id) => (/\.(css|svg|png)$/.test(id) ? 'export default ""' : null) },
      { name: 'reached', moduleParsed: (info) => void reached.add(info.id) },
    ],
  });
  await bundle.generate({ format: 'esm' });
  await bundle.close();
  return [...reached];
}

it.each(ENTRIES)('%s reaches no page code', async (entry) => {
  const pageCode = (await modulesReachedFrom(entry)).filter((id) => PAGE_CODE.some((pattern) => pattern.test(id)));
  expect(pageCode.map((id) => path.relative(web, id))).toEqual([]);
}, 120000);
