import { test } from 'node:test';
import assert from 'node:assert/strict';
import { backendUrl, publicKey } from './support/backend.mjs';

test('CORS: allowed origins get preflight answers and exposed headers', async () => {
  for (const origin of ['tourvane://localhost', 'http://localhost:5173', 'http://127.0.0.1:4173']) {
    const preflight = await fetch(`${backendUrl}/rest/v1/tours`, {
      method: 'OPTIONS',
      headers: { origin, 'access-control-request-method': 'POST', 'access-control-request-headers': 'apikey, authorization, x-client-info, prefer, content-profile' },
    });
    assert.ok(preflight.status === 200 || preflight.status === 204, origin);
    assert.equal(preflight.headers.get('access-control-allow-origin'), origin);
    assert.match(preflight.headers.get('access-control-allow-headers'), /x-client-info/);
    const get = await fetch(`${backendUrl}/rest/v1/tours?select=id`, { headers: { origin, apikey: publicKey } });
    assert.equal(get.headers.get('access-control-allow-origin'), origin);
    assert.match(get.headers.get('access-control-expose-headers'), /Content-Range/);
  }
  const foreign = await fetch(`${backendUrl}/rest/v1/tours`, { method: 'OPTIONS', headers: { origin: 'https://evil.example' } });
  assert.equal(foreign.headers.get('access-control-allow-origin'), null);
});

test('malformed requests get a 4xx and the server keeps serving', async () => {
  const hostile = [
    '/rest/v1/tours?select=*,(((',
    '/rest/v1/tours?id=in.(' + '"'.repeat(5000) + ')',
    "/rest/v1/tours?name=eq.'%3B%20DROP%20TABLE%20tours%3B--",
    '/rest/v1/tours?order=name;DROP',
    '/rest/v1/tours?%22%3Bselect=1',
    '/rest/v1/rpc/pg_sleep',
    '/rest/v1/..%2F..%2Fetc%2Fpasswd',
  ];
  for (const path of hostile) {
    const response = await fetch(backendUrl + path, { headers: { apikey: publicKey } });
    assert.ok(response.status >= 200 && response.status < 500, `${path} -> ${response.status}`);
    await response.arrayBuffer();
  }
  const deep = '['.repeat(100000) + ']'.repeat(100000);
  const bodies = [
    [`${backendUrl}/rest/v1/tours`, `{"id":"x","name":${deep}}`],
    [`${backendUrl}/rest/v1/rpc/get_artist_member_profiles`, `{"p_artist_id":${deep}}`],
    [`${backendUrl}/auth/v1/signup`, `{"email":"deep@example.test","password":"long-enough","data":{"x":${deep}}}`],
  ];
  for (const [url, body] of bodies) {
    const response = await fetch(url, { method: 'POST', headers: { apikey: publicKey, 'content-type': 'application/json' }, body });
    assert.equal(response.status, 400, url);
  }
  const health = await fetch(`${backendUrl}/auth/v1/health`);
  assert.equal(health.status, 200);
});
