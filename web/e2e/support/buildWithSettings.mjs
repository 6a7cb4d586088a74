// A build of the front end into a temporary folder with extra build settings (the addresses of loopback
// fakes of outside services, which are build settings), the local backend's address and key, and the
// deployment defaults for everything else. The caller removes the folder.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const WEB = resolve(import.meta.dirname, '../..');

export async function buildWithSettings(backend, settings, prefix = 'tourvane-build-') {
  const out = await mkdtemp(join(tmpdir(), prefix));
  const defaults = Object.fromEntries(
    (await readFile(resolve(WEB, '../deploy/defaults.env'), 'utf8'))
      .split('\n')
      .filter((line) => /^TOURVANE_[A-Z0-9_]+=/.test(line))
      .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]),
  );
  const env = { ...process.env, ...defaults, TOURVANE_BACKEND_URL: backend.BACKEND_URL, TOURVANE_BACKEND_PUBLIC_KEY: backend.BACKEND_PUBLIC_KEY, ...settings };
  await new Promise((done, fail) => {
    const child = spawn('npx', ['vite', 'build', '--logLevel', 'error', '--outDir', out, '--emptyOutDir'], { cwd: WEB, env, stdio: 'inherit' });
    child.on('exit', (code) => (code === 0 ? done() : fail(new Error('front-end build failed: ' + code))));
  });
  return out;
}
