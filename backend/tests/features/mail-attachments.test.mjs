// Files inside advance e-mails, against a second server instance that delivers
// the outbox to a fake SMTP server and reads a fake mail provider on loopback:
// the files a caller chooses arrive as real attachments, byte for byte, under
// their own names (also non-ASCII ones); only our stored objects the caller may
// read go along, within the size an e-mail can carry; and the files of a
// received reply are kept in the tour's private folder, reached by the tour's
// readers through short signed links only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes, randomUUID } from 'node:crypto';
import { backendUrl, must, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { startExtraServer } from './support/extraServer.mjs';
import { startFakeMailProvider } from './support/fakeMailProvider.mjs';
import { startFakeSmtp } from './support/fakeSmtp.mjs';
import { parseMail } from './support/mime.mjs';

const PRODUCT_SITE = 'https://tourvane.example';
const options = { timeout: 180000 };
const service = serviceClient();
let smtp;
let provider;
let extra;
let t;

async function call(session, name, body = {}) {
  const response = await fetch(`${extra.url}/functions/v1/${name}`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(session ? { Authorization: `Bearer ${session.access_token}` } : {}) },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

const address = (bucket, path, form = 'authenticated') =>
  `${backendUrl}/storage/v1/object/${form}/${bucket}/${path.split('/').map(encodeURIComponent).join('/')}`;

async function stored(user, bucket, path, bytes, contentType) {
  await must(user.client.storage.from(bucket).upload(path, bytes, { contentType }), `upload ${path}`);
  return address(bucket, path, bucket === 'attachments' ? 'public' : 'authenticated');
}

async function request(values = {}) {
  const now = new Date();
  const row = { id: uid('req'), tour_id: t.tour.id, venue_id: t.date.id, venue_name: 'Apollo', show_date: '2026-07-06', category: 'production',
    recipient_email: `promoter-${randomUUID().slice(0, 8)}@venue.test`, status: 'sent', sent_at: now.toISOString(), token: randomUUID(),
    expires_at: new Date(now.getTime() + 21 * 86400000).toISOString(), ...values };
  await must(t.owner.client.from('advance_requests').insert(row), 'request');
  return row;
}

const advanceMail = (r, files) => ({ advance_request_id: r.id, token: r.token, recipient_email: r.recipient_email, category: r.category,
  email_body: '<p>Hello</p>', email_signoff: '<p>Thanks</p>', sender_name: 'Ada Advance', attachment_urls: files });

before(async () => {
  smtp = await startFakeSmtp();
  provider = await startFakeMailProvider();
  extra = await startExtraServer({ TOURVANE_PRODUCT_SITE_URL: PRODUCT_SITE, TOURVANE_SMTP_URL: smtp.url,
    TOURVANE_MAIL_FROM: 'Tourvane <no-reply@tourvane.test>', ...provider.settings() });
  const [owner, stranger] = await Promise.all([signedInUser('mailfiles-owner'), signedInUser('mailfiles-stranger')]);
  const artist = { id: uid('artist'), name: `Mail Files ${randomUUID()}`, owner_email: owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: 'Files tour', artist_id: artist.id, artist_name: artist.name };
  await must(service.from('tours').insert(tour), 'tour');
  const date = { id: uid('date'), tour_id: tour.id, name: 'Apollo', city: 'Manchester', date: '2026-07-06' };
  await must(service.from('tour_dates').insert(date), 'date');
  t = { owner, stranger, tour, date };
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
  await smtp?.stop();
});

test('the advance e-mail carries the chosen files inside it, byte for byte, under their own names', options, async () => {
  const plan = randomBytes(70000); // every byte value, and more than one base64 line
  const rider = Buffer.from('Rider: two guitars, one bass.\n');
  const planUrl = await stored(t.owner, 'uploads', `${t.tour.id}/advance-files/${randomUUID()}/Bühnenplan – Köln.pdf`, plan, 'application/pdf');
  const riderUrl = await stored(t.owner, 'attachments', `advance-attachments/${t.tour.id}/${Date.now()}_rider.txt`, rider, 'text/plain');
  const r = await request();
  const sent = await call(t.owner.session, 'send-advance-email', advanceMail(r, [riderUrl, planUrl]));
  assert.equal(sent.status, 200, JSON.stringify(sent.body));

  const mail = parseMail((await smtp.mailTo(r.recipient_email)).data);
  assert.equal(mail.type, 'multipart/mixed');
  const files = mail.parts.filter((part) => part.disposition === 'attachment');
  assert.deepEqual(files.map((f) => [f.fileName, f.type]), [[riderUrl.split('/').pop(), 'text/plain'], ['Bühnenplan – Köln.pdf', 'application/pdf']]);
  assert.ok(files[0].bytes.equals(rider), 'the template file arrives intact');
  assert.ok(files[1].bytes.equals(plan), 'the card file arrives intact');
  const html = mail.parts.find((part) => part.type === 'text/html').bytes.toString('utf8');
  assert.ok(html.includes(`${PRODUCT_SITE}/advance-form?token=${r.token}`));
  assert.ok(!html.includes('/storage/v1/'), 'files travel inside the mail, not as links');

  // The thread records the files the mail carried.
  const [message] = await must(t.owner.client.from('advance_email_messages').select('attachments').eq('advance_request_id', r.id), 'message');
  assert.deepEqual(message.attachments.map((a) => [a.filename, a.size]), [[riderUrl.split('/').pop(), rider.length], ['Bühnenplan – Köln.pdf', plan.length]]);
});

test('a reply carries its files inside the mail under the names the sender gave them', options, async () => {
  const notes = Buffer.from('Load-in 14:00 — ça va ?\n', 'utf8');
  const url = await stored(t.owner, 'uploads', `${t.tour.id}/advance-files/${randomUUID()}/notes.txt`, notes, 'text/plain; charset=utf-8');
  const r = await request();
  const sent = await call(t.owner.session, 'send-threaded-reply', { advance_request_id: r.id, recipient_email: r.recipient_email, message_body: '<p>See the notes</p>',
    attachments: [{ url, filename: 'Notizen für Köln.txt' }] });
  assert.equal(sent.status, 200, JSON.stringify(sent.body));
  const mail = parseMail((await smtp.mailTo(r.recipient_email)).data);
  const [file] = mail.parts.filter((part) => part.disposition === 'attachment');
  assert.deepEqual([file.fileName, file.type, file.bytes.toString('utf8')], ['Notizen für Köln.txt', 'text/plain', notes.toString('utf8')]);
});

test('only our stored objects the caller may read go along, within the size an e-mail carries', options, async () => {
  const r = await request();
  const foreign = await stored(t.stranger, 'uploads', `receipts/${randomUUID()}/private.pdf`, Buffer.from('private'), 'application/pdf');
  const tooLarge = await stored(t.owner, 'uploads', `${t.tour.id}/advance-files/${randomUUID()}/huge.bin`, Buffer.alloc(20 * 1024 * 1024 + 1, 7), 'application/octet-stream');
  const cases = [
    ['another user\'s private file', [foreign], 403, /private\.pdf/],
    ['an object that is not stored', [address('uploads', `${t.tour.id}/advance-files/nothing-here.pdf`)], 403, /nothing-here\.pdf/],
    ['an address elsewhere', ['https://evil.test/storage/v1/object/public/attachments/x.pdf'], 400, /Only files stored in Tourvane/],
    ['a bucket that is not mailed', [address('venue-specs', 'x/spec.pdf', 'public')], 400, /Only files stored in Tourvane/],
    ['more than an e-mail carries', [tooLarge], 413, /\(20\.1 MB\) are more than an e-mail can carry: at most 20 MB in all/],
  ];
  for (const [what, files, status, message] of cases) {
    const answer = await call(t.owner.session, 'send-advance-email', advanceMail(r, files));
    assert.equal(answer.status, status, `${what}: ${JSON.stringify(answer.body)}`);
    assert.match(answer.body.error, message, what);
  }
  const queued = await must(service.from('mail_outbox').select('id').eq('recipient', r.recipient_email), 'outbox');
  assert.deepEqual(queued, [], 'a refused mail is never queued');
});

test('a received reply\'s files are kept in the tour\'s private folder and open through short signed links', options, async () => {
  const redirect = `${PRODUCT_SITE}/oauth-callback`;
  const connected = await call(t.owner.session, 'connect-email-provider', { provider: 'gmail', code: provider.issueCode(redirect, t.owner.email), redirect_uri: redirect });
  assert.equal(connected.body.success, true, JSON.stringify(connected.body));
  const r = await request();
  const first = await call(t.owner.session, 'send-advance-message-as-user', { advance_request_id: r.id, recipient_email: r.recipient_email, message_body: '<p>Plot?</p>' });
  assert.equal(first.status, 200, JSON.stringify(first.body));
  const plot = randomBytes(5000);
  const reply = { id: `<${randomUUID()}@venue.test>`, from: r.recipient_email, to: [t.owner.email], subject: 'Re: Advance', text: 'Attached',
    sent_at: new Date().toISOString(), in_reply_to: provider.state.sent.at(-1).id,
    attachments: [{ id: 'att-1', filename: 'Plan de scène.pdf', content_type: 'application/pdf', data: plot.toString('base64') }] };
  provider.state.inbox.push(reply);
  const synced = await call(t.owner.session, 'sync-inbound-emails', { thread_ids: [first.body.thread_id] });
  assert.deepEqual(synced.body, { synced: 1 });

  const [stored1] = await must(t.owner.client.from('advance_email_messages').select('attachments').eq('provider_message_id', reply.id), 'inbound');
  const [file] = stored1.attachments;
  assert.deepEqual([file.filename, file.content_type, file.size], ['Plan de scène.pdf', 'application/pdf', plot.length]);
  const prefix = `${backendUrl}/storage/v1/object/authenticated/uploads/`;
  assert.ok(file.url.startsWith(prefix + encodeURIComponent(t.tour.id) + '/'), file.url);
  const path = decodeURIComponent(file.url.slice(prefix.length));

  // The stored address itself opens nothing; a signed link of 300 s does, for the tour's readers only.
  assert.equal((await fetch(file.url)).status >= 400, true, 'the stored address needs a session');
  const signed = await must(t.owner.client.storage.from('uploads').createSignedUrl(path, 300), 'sign');
  const opened = await fetch(signed.signedUrl);
  assert.equal(opened.status, 200);
  assert.ok(Buffer.from(await opened.arrayBuffer()).equals(plot), 'the kept file is the provider\'s bytes');
  const refused = await t.stranger.client.storage.from('uploads').createSignedUrl(path, 300);
  assert.ok(refused.error, 'a stranger cannot sign the kept file');

  // Saved into the day sheet, it stays the same stored file.
  await must(t.owner.client.from('tourvane_attachments').insert({ id: uid('att'), tour_id: t.tour.id, venue_id: t.date.id, file_name: file.filename,
    file_url: file.url, uploaded_by: t.owner.id, visible_to: [] }), 'day-sheet attachment');
  // A second sync fetches nothing again.
  const fetches = provider.state.attachmentFetches;
  assert.deepEqual((await call(t.owner.session, 'sync-inbound-emails', { thread_ids: [first.body.thread_id] })).body, { synced: 0 });
  assert.equal(provider.state.attachmentFetches, fetches);
});

test('a reply\'s large file is kept, and one larger than the storage keeps is named with its size as not kept', options, async () => {
  const redirect = `${PRODUCT_SITE}/oauth-callback`;
  const connected = await call(t.owner.session, 'connect-email-provider', { provider: 'gmail', code: provider.issueCode(redirect, t.owner.email), redirect_uri: redirect });
  assert.equal(connected.body.success, true, JSON.stringify(connected.body));
  const r = await request();
  const first = await call(t.owner.session, 'send-advance-message-as-user', { advance_request_id: r.id, recipient_email: r.recipient_email, message_body: '<p>Files?</p>' });
  assert.equal(first.status, 200, JSON.stringify(first.body));
  const video = randomBytes(30 * 1024 * 1024); // beyond what e-mails carry, within what the storage keeps
  const reply = { id: `<${randomUUID()}@venue.test>`, from: r.recipient_email, to: [t.owner.email], subject: 'Re: Files', text: 'Two files',
    sent_at: new Date().toISOString(), in_reply_to: provider.state.sent.at(-1).id,
    attachments: [
      { id: 'att-video', filename: 'Walkthrough.mp4', content_type: 'video/mp4', data: video.toString('base64') },
      // The provider lists this one at 60 MB; its bytes are never fetched.
      { id: 'att-huge', filename: 'Venue scan.zip', content_type: 'application/zip', size: 60 * 1024 * 1024, data: Buffer.from('x').toString('base64') },
    ] };
  provider.state.inbox.push(reply);
  const fetches = provider.state.attachmentFetches;
  const synced = await call(t.owner.session, 'sync-inbound-emails', { thread_ids: [first.body.thread_id] });
  assert.deepEqual(synced.body, { synced: 1 });
  assert.equal(provider.state.attachmentFetches, fetches + 1, 'only the file the storage can keep is fetched');

  const [message] = await must(t.owner.client.from('advance_email_messages').select('attachments').eq('provider_message_id', reply.id), 'inbound');
  const [kept, notKept] = message.attachments;
  assert.deepEqual([kept.filename, kept.size, kept.not_kept], ['Walkthrough.mp4', video.length, undefined]);
  const path = decodeURIComponent(kept.url.split('/object/authenticated/uploads/')[1]);
  const download = await must(t.owner.client.storage.from('uploads').download(path), 'the kept file');
  assert.ok(Buffer.from(await download.arrayBuffer()).equals(video), 'the kept file is the provider\'s bytes');
  assert.deepEqual(notKept, { filename: 'Venue scan.zip', size: 60 * 1024 * 1024, content_type: 'application/zip', not_kept: 'larger than 50 MB' });
});
