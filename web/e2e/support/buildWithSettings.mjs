// A build of the front end into a temporary folder with extra build settings (the addresses of loopback
// fakes of outside services, which are build settings), the local backend's address and key, and the
// deployment defaults for everything else. The caller removes the folder.
//
// A build takes a minute or more on a small machine, and several files need one each. Deployment settings
// reach the page only as the values of one table (web/foundation/settings.ts reads `import.meta.env` by name, so the
// bundler cannot fold them into the code), so the files share one build made with a marker in place of every
// setting, kept under .local/ until the front end's sources change; each call copies it and writes its own
// values where the markers stand. A value that could not stand inside a script's string as it is (quotes,
// backslashes, `${`, line breaks) gets a build of its own, as does any run when TOURVANE_E2E_FRESH_BUILDS=1.
import { spawn } from 'node:child_process';
import { createHash, randomUUID } from 'node:crypto';
import { cp, mkdir, mkdtemp, readFile, readdir, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';

const WEB = resolve(import.meta.dirname, '../..');
const SHARED_BUILDS = resolve(WEB, '../.local/e2e-front-end');
const MARKER = /tourvane-setting\(([A-Z0-9_]+)\)/g;
const marker = (name) => `tourvane-setting(${name})`;

export async function buildWithSettings(backend, settings, prefix = 'tourvane-build-') {
  const defaults = Object.fromEntries(
    (await readFile(resolve(WEB, '../deploy/defaults.env'), 'utf8'))
      .split('\n')
      .filter((line) => /^TOURVANE_[A-Z0-9_]+=/.test(line))
      .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]),
  );
  const chosen = { ...defaults, TOURVANE_BACKEND_URL: backend.BACKEND_URL, TOURVANE_BACKEND_PUBLIC_KEY: backend.BACKEND_PUBLIC_KEY, ...settings };
  const out = await mkdtemp(join(tmpdir(), prefix));
  const literal = (value) => !/["'`\\\n\r]|\$\{/.test(value);
  if (process.env.TOURVANE_E2E_FRESH_BUILDS === '1' || !Object.values(chosen).every(literal)) {
    await viteBuild(out, { ...process.env, ...chosen });
    return out;
  }
  const shared = await sharedBuild(Object.keys(chosen).sort());
  await cp(shared, out, { recursive: true });
  for (const file of await filesBelow(out)) {
    if (!/\.(js|mjs|html|css|json)$/.test(file)) continue;
    const text = await readFile(file, 'utf8');
    if (!text.includes('tourvane-setting(')) continue;
    await writeFile(file, text.replace(MARKER, (whole, name) => {
      if (!(name in chosen)) throw new Error(`the shared front-end build has no value for ${name}`);
      return chosen[name];
    }));
  }
  return out;
}

/** The build with a marker for each of `names`, made once for the front end's current sources. */
async function sharedBuild(names) {
  const environment = { ...process.env, ...Object.fromEntries(names.map((name) => [name, marker(name)])) };
  const hash = createHash('sha256');
  for (const [name, value] of Object.entries(environment).filter(([name]) => name.startsWith('TOURVANE_')).sort()) {
    hash.update(`${name}=${value}\n`);
  }
  for (const file of (await filesBelow(WEB, (path) => /^(node_modules|dist|e2e)$/.test(relative(WEB, path)))).sort()) {
    hash.update(`${relative(WEB, file)}\n`).update(await readFile(file));
  }
  const key = hash.digest('hex').slice(0, 24);
  const folder = join(SHARED_BUILDS, key);
  const built = () => readFile(join(folder, 'index.html')).then(() => true, () => false);
  if (await built()) return folder;
  // Files that run side by side wait for the one that builds rather than build the same sources again.
  await mkdir(SHARED_BUILDS, { recursive: true });
  const lock = join(SHARED_BUILDS, `${key}.lock`);
  while (!(await takeLock(lock))) {
    if (await built()) return folder;
    await new Promise((done) => setTimeout(done, 200));
  }
  try {
    if (await built()) return folder;
    for (const old of await readdir(SHARED_BUILDS)) {
      if (!old.startsWith('building-') && !old.endsWith('.lock')) await rm(join(SHARED_BUILDS, old), { recursive: true, force: true });
    }
    const building = join(SHARED_BUILDS, `building-${randomUUID()}`);
    console.log(`[e2e-build] building the front end shared by the walks (${key})`);
    await viteBuild(building, environment);
    await rename(building, folder);
    return folder;
  } finally {
    await rm(lock, { force: true });
  }
}

/** Takes `lock` for this process; a lock left by a process that has ended is cleared for the next try. */
async function takeLock(lock) {
  try {
    await writeFile(lock, String(process.pid), { flag: 'wx' });
    return true;
  } catch (error) {
    if (error.code !== 'EEXIST') throw error;
  }
  const holder = Number(await readFile(lock, 'utf8').catch(() => ''));
  if (holder > 0 && !alive(holder)) await rm(lock, { force: true });
  return false;
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
}

function viteBuild(out, env) {
  return new Promise((done, fail) => {
    const child = spawn('npx', ['vite', 'build', '--logLevel', 'error', '--outDir', out, '--emptyOutDir'], { cwd: WEB, env, stdio: 'inherit' });
    child.on('exit', (code) => (code === 0 ? done() : fail(new Error('front-end build failed: ' + code))));
  });
}

async function filesBelow(folder, skip = () => false) {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (skip(path)) continue;
    if (entry.isDirectory()) found.push(...(await filesBelow(path, skip)));
    else if (entry.isFile()) found.push(path);
  }
  return found;
}
