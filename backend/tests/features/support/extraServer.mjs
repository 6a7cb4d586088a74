// A second instance of the backend server beside the local one, on the same
// database and secrets, started with extra environment (provider addresses,
// budgets) that the shared local server does not have. Tokens of the local
// server work on it unchanged.
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';

const root = process.env.TOURVANE_ROOT ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../..');

// The server program the tests run; TOURVANE_BACKEND_BINARY names another build of it (the sanitized one).
export const serverBinary = process.env.TOURVANE_BACKEND_BINARY ?? path.join(root, 'build/backend/tourvane-backend');

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Starts the server and resolves once it logs that it listens. With `addressSpaceBytes` the server runs under
// that bound of its address space (prlimit --as), so an allocation past it fails and the server ends.
export async function startExtraServer(environment, { addressSpaceBytes } = {}) {
  const port = await freePort();
  const command = [serverBinary, 'serve', '--settings', path.join(root, '.local/backend/settings.conf')];
  if (addressSpaceBytes) command.unshift('prlimit', `--as=${addressSpaceBytes}`, '--');
  const child = spawn(command[0], command.slice(1), {
      env: {
        ...process.env,
        TOURVANE_PORT: String(port),
        TOURVANE_MIGRATIONS_DIR: '', // the local server has applied them
        TOURVANE_SMTP_URL: '', // the outbox is the local server's to deliver
        TOURVANE_THREADS: '2',
        TOURVANE_DB_POOL_SIZE: '2',
        ...environment,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
  let output = '';
  await new Promise((resolve, reject) => {
    const watch = (chunk) => {
      output += chunk;
      if (output.includes('listening on')) resolve();
    };
    child.stdout.on('data', watch);
    child.stderr.on('data', watch);
    child.on('exit', (code) => reject(new Error(`extra server exited (${code}): ${output}`)));
  });
  return {
    url: `http://127.0.0.1:${port}`,
    pid: child.pid,
    // Whether the process still runs, and what it has logged so far.
    alive: () => child.exitCode === null && child.signalCode === null,
    output: () => output,
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.on('exit', resolve);
      child.kill('SIGTERM');
    }),
  };
}

// A fake outside provider on loopback: records each request's path and JSON
// body and answers with what `answer(path, body)` returns ({status, body}).
export async function startFakeProvider(answer) {
  const http = await import('node:http');
  const requests = [];
  const server = http.createServer((request, response) => {
    let text = '';
    request.on('data', (chunk) => { text += chunk; });
    request.on('end', () => {
      const body = text ? JSON.parse(text) : null;
      requests.push({ path: request.url, authorization: request.headers.authorization, body });
      const reply = answer(request.url, body);
      response.writeHead(reply.status, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify(reply.body));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}

// A real 1×1 PNG picture, as the fake model provider draws it for generate-image.
export const onePixelPng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

// The fake model provider's answer to POST /v1/image: {image: {media_type, base64}}.
export const pictureReply = (bytes, mediaType = 'image/png') => ({ status: 200, body: { image: { media_type: mediaType, base64: Buffer.from(bytes).toString('base64') } } });
