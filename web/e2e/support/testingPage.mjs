// Builds a page of its own under test (a folder with an index.html, such as documents/pdf/testing) with the
// application's Vite set-up into `outDir`.
import { join, resolve } from 'node:path';
import { build } from 'vite';

const WEB = resolve(import.meta.dirname, '../..');

export async function buildTestingPage(folder, outDir) {
  await build({
    configFile: join(WEB, 'vite.config.ts'),
    root: join(WEB, folder),
    envDir: WEB,
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 5000 },
  });
}
