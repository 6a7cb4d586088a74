// The mail outbox: every mail the backend sends is stored first; the
// print-mail tool shows it for local sign-up; with an SMTP server configured
// the server delivers it (here to a fake SMTP server on loopback).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { randomUUID } from 'node:crypto';

import { restartServer, root } from '../fakes/server-control.mjs';
import { anonClient, latestMail, linkIn, openLink, uniqueEmail } from './support/backend.mjs';
import { startFakeSmtp } from './support/fakeSmtp.mjs';

const printMail = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../tools/print-mail.sh');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('a sign-up mail waits in the outbox and print-mail shows it with its link', { timeout: 60000 }, async () => {
  const email = uniqueEmail('mail-outbox');
  const { error } = await anonClient().auth.signUp({ email, password: `pw-${randomUUID()}` });
  assert.equal(error, null);
  const mail = await latestMail(email);
  assert.equal(mail.recipient, email.toLowerCase());
  assert.equal(mail.subject, 'Confirm your signup');
  assert.match(mail.text_body, /https?:\/\/\S+\/auth\/v1\/verify\?token=/);
  assert.ok(mail.html_body?.includes('href='), 'an HTML part is stored too');

  const printed = execFileSync('bash', [printMail, '-n', '1', '-t', email], {
    encoding: 'utf8', env: { ...process.env, TOURVANE_SETTINGS: path.join(root, '.local/backend/settings.conf') },
  });
  assert.match(printed, new RegExp(`To:\\s+${email.toLowerCase().replace(/[.+]/g, '\\$&')}`));
  assert.match(printed, /Subject: Confirm your signup/);
  assert.ok(printed.includes(linkIn(mail)), 'the printed mail carries the confirmation link');
  // The printed link confirms the account, as a developer would use it.
  const opened = await openLink(linkIn(mail));
  assert.ok(opened.status >= 300 && opened.status < 400);
});

test('with an SMTP server configured, outbox mail is delivered and marked sent', { timeout: 60000 }, async () => {
  const smtp = await startFakeSmtp();
  try {
    await restartServer({ TOURVANE_SMTP_URL: `smtp://127.0.0.1:${smtp.port}`, TOURVANE_MAIL_FROM: 'Tourvane <no-reply@tourvane.test>' });
    const email = uniqueEmail('mail-smtp');
    const { error } = await anonClient().auth.signUp({ email, password: `pw-${randomUUID()}` });
    assert.equal(error, null);
    let delivered;
    for (let waited = 0; !delivered && waited < 15000; waited += 100) {
      delivered = smtp.received.find((m) => m.to.includes(`RCPT TO:<${email.toLowerCase()}>`));
      if (!delivered) await sleep(100);
    }
    assert.ok(delivered, 'the fake SMTP server received the sign-up mail');
    assert.equal(delivered.from, 'MAIL FROM:<no-reply@tourvane.test>');
    assert.match(delivered.data, /Subject: Confirm your signup/);
    let sentAt = null;
    for (let waited = 0; !sentAt && waited < 5000; waited += 100) {
      sentAt = (await latestMail(email)).sent_at;
      if (!sentAt) await sleep(100);
    }
    assert.ok(sentAt, 'the outbox row is marked sent');
  } finally {
    await restartServer();
    smtp.server.close();
  }
});
