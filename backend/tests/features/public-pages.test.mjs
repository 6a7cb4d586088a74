// The public pages that mailed links open live at the local server's own address: the default local
// setup names it as the product site, so the venue confirmation is mailed with a link back here, and
// the server answers the built front end for every GET no protocol claims, never a file outside it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { anonClient, backendUrl, latestMail, publicKey } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';

let folder;
let pages;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'tourvane-pages-'));
  mkdirSync(join(folder, 'dist/assets'), { recursive: true });
  writeFileSync(join(folder, 'dist/index.html'), '<!doctype html><title>front end</title>');
  writeFileSync(join(folder, 'dist/assets/app-1a2b.js'), 'console.log("app")');
  writeFileSync(join(folder, 'secret.txt'), 'not to be served');
  pages = await startExtraServer({ TOURVANE_PUBLIC_PAGES_DIR: join(folder, 'dist') });
});
after(async () => {
  await pages?.stop();
  rmSync(folder, { recursive: true, force: true });
});

/** One request with the path exactly as given (no client-side clean-up of dot segments). */
function raw(base, method, path, headers = {}) {
  const { hostname, port } = new URL(base);
  return new Promise((resolve, reject) => {
    const request = http.request({ hostname, port, method, path, headers }, (response) => {
      let body = '';
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({ status: response.status ?? response.statusCode, type: response.headers['content-type'] ?? '', body }));
    });
    request.on('error', reject);
    request.end();
  });
}

test('the built front end answers its page paths and assets, and nothing outside its folder', async () => {
  const index = '<!doctype html><title>front end</title>';
  const cases = [
    ['GET', '/confirm', 200, 'text/html', index],
    ['GET', '/advance-form?token=abc', 200, 'text/html', index],
    ['GET', '/venues/verify?token=abc', 200, 'text/html', index],
    ['GET', '/', 200, 'text/html', index],
    ['GET', '/assets/app-1a2b.js', 200, 'text/javascript', 'console.log("app")'],
    ['HEAD', '/confirm', 200, 'text/html', ''],
    ['GET', '/assets/missing.js', 404, 'application/json', null],
    ['GET', '/etc', 404, 'application/json', null],
    ['GET', '/%2e%2e/secret.txt', 404, 'application/json', null],
    ['GET', '/assets/%2e%2e/%2e%2e/secret.txt', 404, 'application/json', null],
    ['POST', '/confirm', 404, 'application/json', null],
  ];
  for (const [method, path, status, type, body] of cases) {
    const answer = await raw(pages.url, method, path);
    assert.equal(answer.status, status, `${method} ${path}`);
    assert.ok(answer.type.startsWith(type), `${method} ${path}: ${answer.type}`);
    if (body !== null) assert.equal(answer.body, body, `${method} ${path}`);
    assert.ok(!answer.body.includes('not to be served'), `${method} ${path}`);
  }
  // The protocols keep their own answers.
  const rest = await raw(pages.url, 'GET', '/rest/v1/', { apikey: publicKey });
  assert.ok(rest.type.startsWith('application/json'), rest.type);
  assert.ok(!rest.body.includes('<title>'));
});

test('the default local server mails the venue confirmation with a link to its own public page', async () => {
  const email = `pages-${Date.now()}@example.test`;
  const submitted = await anonClient().rpc('public_submit_venue', { p_kind: 'new_venue', p_venue_id: null, p_proposed_data: { name: 'Pages Hall', city: 'Leeds' },
    p_submitter_email: email, p_submitter_name: null, p_submitter_relationship: null, p_submitter_notes: null });
  assert.equal(submitted.error, null);
  const response = await fetch(`${backendUrl}/functions/v1/send-venue-submission-verification`, {
    method: 'POST', headers: { apikey: publicKey, 'Content-Type': 'application/json' }, body: JSON.stringify({ submission_id: submitted.data.id }),
  });
  assert.equal(response.status, 200, await response.clone().text());
  const link = (await latestMail(email)).text_body.match(/https?:\/\/\S+/)[0];
  assert.ok(link.startsWith(`${backendUrl}/venues/verify?token=`), link);
  const page = await fetch(link);
  assert.equal(page.status, 200);
  assert.match(page.headers.get('content-type'), /^text\/html/);
});
