// How stored files leave the server: signed links live at most the configured
// lifetime; the public advance form keeps only listed content types, and
// stores a bounded number of files and bytes per link; every stored file is
// served never sniffed, sandboxed, and saved rather than shown when a browser
// could run it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';

import { backendUrl, must, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';

const options = { timeout: 120000 };
const WEEK = 7 * 24 * 3600;
let t;
let budgeted;

before(async () => {
  const service = serviceClient();
  const owner = await signedInUser('served-owner');
  const artist = { id: uid('artist'), name: `Served ${randomUUID()}`, owner_email: owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: 'Served tour', artist_id: artist.id, artist_name: artist.name };
  await must(service.from('tours').insert(tour), 'tour');
  const date = { id: uid('date'), tour_id: tour.id, name: 'Apollo', city: 'Manchester', date: '2026-07-06' };
  await must(service.from('tour_dates').insert(date), 'date');
  t = { owner, tour, date };
  budgeted = await startExtraServer({ TOURVANE_ADVANCE_UPLOAD_MAX_FILES: '3', TOURVANE_ADVANCE_UPLOAD_MAX_BYTES: '40' });
});
after(async () => {
  await budgeted?.stop();
});

async function formLink() {
  const now = new Date();
  const row = {
    id: uid('req'), tour_id: t.tour.id, venue_id: t.date.id, venue_name: 'Apollo', show_date: '2026-07-06', category: 'general',
    recipient_email: 'promoter@venue.test', status: 'sent', sent_at: now.toISOString(), token: randomUUID(),
    expires_at: new Date(now.getTime() + 21 * 86400000).toISOString(),
  };
  await must(t.owner.client.from('advance_requests').insert(row), 'request');
  return row.token;
}

// The form's upload as a browser would send it, with the file part's Content-Type exactly as given.
async function formUpload(server, token, contentType, bytes = 'file bytes', name = 'file.bin') {
  const boundary = `----form${randomUUID()}`;
  const body = Buffer.concat([
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="token"\r\n\r\n${token}\r\n`),
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${name}"\r\nContent-Type: ${contentType}\r\n\r\n`),
    Buffer.from(bytes),
    Buffer.from(`\r\n--${boundary}--\r\n`),
  ]);
  const response = await fetch(`${server}/functions/v1/upload-advance-attachment`, {
    method: 'POST', headers: { apikey: publicKey, 'Content-Type': `multipart/form-data; boundary=${boundary}` }, body,
  });
  return { status: response.status, body: await response.json() };
}

test('a signed link lives as long as asked, up to a week', options, async () => {
  const bucket = t.owner.client.storage.from('uploads');
  const path = `receipts/${Date.now()}-${randomUUID()}.pdf`;
  assert.equal((await bucket.upload(path, Buffer.from('%PDF-1.4'), { contentType: 'application/pdf' })).error, null);
  const LIFETIMES = [
    ['five minutes', 300, 300],
    ['a week', WEEK, WEEK],
    ['three weeks', 21 * 86400, WEEK],
    ['a year', 365 * 86400, WEEK],
    ['ten years', 10 * 365 * 86400, WEEK],
  ];
  for (const [what, asked, lives] of LIFETIMES) {
    const one = await bucket.createSignedUrl(path, asked);
    const many = await bucket.createSignedUrls([path], asked);
    for (const link of [one.data?.signedUrl, many.data?.[0]?.signedUrl]) {
      assert.ok(link, what);
      const claims = JSON.parse(Buffer.from(new URL(link).searchParams.get('token').split('.')[1], 'base64url'));
      assert.equal(claims.exp - claims.iat, lives, what);
      assert.equal((await fetch(link)).status, 200, what);
    }
  }
});

test('the public form keeps listed content types only, and every stored file is served inert', options, async () => {
  const token = await formLink();
  const TYPES = [
    ['a PDF', 'application/pdf', 'application/pdf', false],
    ['a picture', 'image/png', 'image/png', false],
    ['text with its charset', 'text/plain; charset=utf-8', 'text/plain', false],
    ['a PDF with a page smuggled into a parameter', 'application/pdf;,text/html', 'application/pdf', false],
    ['a page', 'text/html', 'application/octet-stream', false],
    ['a drawing that runs script', 'image/svg+xml', 'application/octet-stream', false],
    ['a header smuggled after a bare line feed', 'text/plain\nX-Injected: yes', 'application/octet-stream', false],
    ['an unknown type', 'application/x-anything', 'application/octet-stream', false],
  ];
  for (const [what, sent, kept] of TYPES) {
    const stored = await formUpload(backendUrl, token, sent);
    assert.equal(stored.status, 200, `${what}: ${JSON.stringify(stored.body)}`);
    assert.equal(stored.body.content_type, kept, what);
    const served = await fetch(`${backendUrl}${new URL(stored.body.url).pathname}`);
    assert.equal(served.status, 200, what);
    assert.equal(served.headers.get('content-type'), kept, what);
    assert.equal(served.headers.get('x-injected'), null, what);
    assert.equal(served.headers.get('x-content-type-options'), 'nosniff', what);
    assert.match(served.headers.get('content-security-policy') ?? '', /(^|; )sandbox(;|$)/, what);
    await served.arrayBuffer();
  }

  // Files stored by signed-in users get their type from the same list, and whatever a browser could run is only
  // ever saved.
  const bucket = t.owner.client.storage.from('attachments');
  const SERVED = [
    ['a page', 'text/html', 'attachment'],
    ['a drawing', 'image/svg+xml', 'attachment'],
    ['an XML document', 'application/xml', 'attachment'],
    ['a script', 'text/javascript', 'attachment'],
    ['a picture', 'image/png', null],
  ];
  for (const [what, type, disposition] of SERVED) {
    const path = `advance-attachments/${t.tour.id}/${randomUUID()}.bin`;
    assert.equal((await bucket.upload(path, Buffer.from('<script>alert(document.domain)</script>'), { contentType: type })).error, null, what);
    const served = await fetch(bucket.getPublicUrl(path).data.publicUrl);
    assert.equal(served.status, 200, what);
    assert.equal((served.headers.get('content-disposition') ?? '').split(';')[0] || null, disposition, what);
    assert.match(served.headers.get('content-security-policy') ?? '', /(^|; )sandbox(;|$)/, what);
    assert.equal(served.headers.get('x-content-type-options'), 'nosniff', what);
    await served.arrayBuffer();
  }
});

test('one form link stores a bounded number of files and bytes', options, async () => {
  // The budgeted server allows 3 files and 40 bytes per link.
  const BUDGETS = [
    ['the fourth file', ['a', 'b', 'c', 'd'], [200, 200, 200, 413]],
    ['the file past 40 bytes', ['x'.repeat(30), 'y'.repeat(10), 'z'], [200, 200, 413]],
  ];
  for (const [what, files, statuses] of BUDGETS) {
    const token = await formLink();
    const answers = [];
    for (const bytes of files) answers.push(await formUpload(budgeted.url, token, 'text/plain', bytes));
    assert.deepEqual(answers.map((a) => a.status), statuses, what);
    assert.equal(answers.at(-1).body.error, 'This form link has reached its upload limit (3 files, 40 bytes in all)', what);
    // Another link has its own budget.
    assert.equal((await formUpload(budgeted.url, await formLink(), 'text/plain', 'fresh')).status, 200, what);
  }
});
