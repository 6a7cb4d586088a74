// Starting the local backend (backend/scripts/local.sh start, which `make backend`, `make test`, `make run` and
// `make bench` call) on a slow machine: the script waits for a first start as long as the server lives and its log
// advances, and fails at once, with the log's last lines, when the server ends or stops advancing.
// Each case runs the real script from a scratch checkout with a cluster and ports of its own; the server's
// migration_pause_ms setting makes its first start slow on purpose.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = resolve(import.meta.dirname, '..');
const binary = join(root, 'build/backend/tourvane-backend');
const skip = process.getuid?.() !== 0 ? 'needs root (the cluster runs as the postgres user)'
  : !existsSync(binary) ? 'the backend is not built (make backend-build)' : false;
const migrations = readdirSync(join(root, 'backend/migrations')).filter((name) => /^\d{4}_.*\.sql$/.test(name)).length;

async function freePort() {
  const server = net.createServer();
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

let checkout;
let ports;
const serverLog = () => join(checkout, '.local/backend/server.log');
const serverPid = () => Number(readFileSync(join(checkout, '.local/backend/server.pid'), 'utf8'));

// Runs `local.sh COMMAND` in the scratch checkout; `whileRunning(child)` is called once it runs. Answers its exit
// code, its output and how long it took.
function localSh(command, environment = {}, whileRunning = () => {}) {
  const started = Date.now();
  const child = spawn('bash', [join(checkout, 'backend/scripts/local.sh'), command], {
    env: { ...process.env, ...ports, ...environment }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  whileRunning(child);
  return new Promise((done) => child.on('close', (code) => done({ code, stdout, stderr, seconds: (Date.now() - started) / 1000 })));
}

// The first start again: the database is dropped, so the next start applies every migration.
function dropDatabase() {
  const cluster = readFileSync(join(checkout, '.local/pg-location'), 'utf8').trim();
  execFileSync('runuser', ['-u', 'postgres', '--', '/usr/lib/postgresql/15/bin/psql', '-X', '-q', '-h', join(cluster, 'run'),
    '-p', ports.TOURVANE_PG_PORT, '-d', 'postgres', '-c', 'DROP DATABASE IF EXISTS tourvane WITH (FORCE)']);
}

// The migrations the server's log says were applied, after its first `from` characters.
const appliedLines = (from = 0) => (readFileSync(serverLog(), 'utf8').slice(from).match(/\[Migrations\] applied \d{4}_/g) ?? []).length;

before(async () => {
  if (skip) return;
  // Readable by the postgres user, so the cluster lives inside it and goes with it.
  checkout = mkdtempSync(join(tmpdir(), 'tourvane-start-'));
  chmodSync(checkout, 0o755);
  for (const folder of ['backend/scripts', 'tools/lib', 'build/backend']) mkdirSync(join(checkout, folder), { recursive: true });
  copyFileSync(join(root, 'backend/scripts/local.sh'), join(checkout, 'backend/scripts/local.sh'));
  copyFileSync(join(root, 'tools/lib/wait.sh'), join(checkout, 'tools/lib/wait.sh'));
  for (const name of ['backend/migrations', 'backend/access', 'backend/procedures', 'build/backend/tourvane-backend']) symlinkSync(join(root, name), join(checkout, name));
  ports = { TOURVANE_PG_PORT: String(await freePort()), TOURVANE_BACKEND_PORT: String(await freePort()) };
});

after(async () => {
  if (!checkout) return;
  try {
    await localSh('stop');
  } finally {
    rmSync(checkout, { recursive: true, force: true });
  }
});

test('a server that ends during its first start fails the start at once, with its log', { skip }, async () => {
  let killedAt = 0;
  const result = await localSh('start', { TOURVANE_MIGRATION_PAUSE_MS: '1000' }, (child) => {
    const watch = setInterval(() => {
      if (!existsSync(serverLog()) || appliedLines() < 2) return;
      clearInterval(watch);
      process.kill(serverPid(), 'SIGKILL');
      killedAt = Date.now();
    }, 100);
    child.on('close', () => clearInterval(watch));
  });
  assert.notEqual(killedAt, 0, `the server was never seen applying migrations:\n${result.stdout}${result.stderr}`);
  assert.notEqual(result.code, 0);
  assert.ok((Date.now() - killedAt) / 1000 < 10, `the start failed ${(Date.now() - killedAt) / 1000} s after the server ended`);
  assert.match(result.stderr, /the server ended while starting; its log: .*server\.log/);
  assert.match(result.stderr, /\[Migrations\] applied \d{4}_/, 'the log\'s last lines are shown');
});

test('a server whose first start stops advancing fails the start once nothing is logged for the stall bound', { skip }, async () => {
  dropDatabase();
  const result = await localSh('start', { TOURVANE_MIGRATION_PAUSE_MS: '60000', TOURVANE_START_STALL_SECONDS: '4' });
  assert.notEqual(result.code, 0);
  assert.ok(result.seconds < 40, `it took ${result.seconds} s`);
  assert.match(result.stderr, /the server made no progress for 4 s .*its log: .*server\.log/);
  assert.match(result.stderr, /\[Server\]|\[Migrations\]|\[Database\]/, 'the log\'s last lines are shown');
  // The stalled server was stopped: nothing keeps the port.
  assert.equal(existsSync(join(checkout, '.local/backend/server.pid')), false);
});

test('a slow first start is waited for as long as its migrations advance', { skip }, async () => {
  dropDatabase();
  // Every migration a pause long enough that the first start takes well over the 20 s a fixed wait once gave it.
  const pause = Math.ceil(25000 / migrations);
  const logged = readFileSync(serverLog(), 'utf8').length;
  const result = await localSh('start', { TOURVANE_MIGRATION_PAUSE_MS: String(pause) });
  assert.equal(result.code, 0, result.stdout + result.stderr);
  assert.ok(result.seconds > 25, `the start took only ${result.seconds} s`);
  assert.equal(appliedLines(logged), migrations, 'every migration applied');
  assert.match(result.stdout, /still waiting for the server \(\d+ s; log: .*server\.log\): .*\[Migrations\] applied/);
  execFileSync('curl', ['-fsS', '-o', '/dev/null', `http://127.0.0.1:${ports.TOURVANE_BACKEND_PORT}/auth/v1/health`]);
});

test('PostgreSQL that ends while starting fails the start at once, with its log', { skip }, async () => {
  await localSh('stop');
  // Another program holds the cluster's port: PostgreSQL cannot listen and ends.
  const holder = net.createServer();
  await new Promise((done) => holder.listen(Number(ports.TOURVANE_PG_PORT), '127.0.0.1', done));
  try {
    const result = await localSh('start');
    assert.notEqual(result.code, 0);
    assert.ok(result.seconds < 60, `it took ${result.seconds} s`);
    assert.match(result.stderr, /PostgreSQL ended while starting; its log: .*postgres\.log/);
    assert.match(result.stderr, /could not (bind|create listen socket)/, 'the log\'s last lines are shown');
  } finally {
    await new Promise((done) => holder.close(done));
  }
});
