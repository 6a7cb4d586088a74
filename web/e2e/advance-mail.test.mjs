// Mail conversations in Chromium against a front end built for a fake mail provider on loopback: the
// owner connects a mailbox through the consent pop-up, replies to a promoter in the conversation panel,
// sees the promoter's reply come in, and starts and deletes a custom thread. The functions are served by
// a second server instance that knows the product site and the provider.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { rm } from 'node:fs/promises';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, serviceRows, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp, serveDist } from './support/browser.mjs';
import { buildWithSettings } from './support/buildWithSettings.mjs';
import { watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { shootBoth } from './support/screens.mjs';
import { startExtraServer } from '../../backend/tests/features/support/extraServer.mjs';
import { startFakeMailProvider } from '../../backend/tests/features/support/fakeMailProvider.mjs';
import { collectMessages } from './support/feedback.mjs';

const PASSWORD = 'advance-mail-pass-1';
const PRODUCT_SITE = 'https://tourvane.example';
let provider;
let functionsServer;
let dist;
let site;
let backend;

before(async () => {
  backend = await readBackendEnv();
  provider = await startFakeMailProvider({ mailbox: 'ada@mailbox.test' });
  functionsServer = await startExtraServer({ TOURVANE_PRODUCT_SITE_URL: PRODUCT_SITE, ...provider.settings() });
  dist = await buildWithSettings(backend, {
    TOURVANE_MAIL_OAUTH_CLIENT_ID: provider.clientId,
    TOURVANE_MAIL_AUTHORIZATION_ENDPOINT: provider.consentUrl,
    TOURVANE_NO_REPLY_SENDER_EMAIL: 'no-reply@tourvane.example',
  }, 'tourvane-mail-build-');
  site = await serveDist(dist);
});
after(async () => {
  await site?.close();
  if (dist) await rm(dist, { recursive: true, force: true });
  await functionsServer?.stop();
  await provider?.stop();
});

async function tourWithSentRequest(email) {
  const suffix = randomUUID().slice(0, 8);
  const artist = { id: randomUUID(), name: `Mail Owls ${suffix}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  const tour = { id: randomUUID(), name: `Letters Run ${suffix}`, artist_id: artist.id, artist_name: artist.name };
  await insertAsService(backend, 'tours', tour);
  const date = { id: randomUUID(), tour_id: tour.id, name: 'Roundhouse', city: 'London', country: 'GB', date: '2026-07-05', day_type: 'show_day' };
  await insertAsService(backend, 'tour_dates', date);
  const request = { id: randomUUID(), tour_id: tour.id, venue_id: date.id, venue_name: date.name, show_date: date.date, category: 'general',
    recipient_email: 'promoter@venue.test', status: 'sent', sent_at: new Date().toISOString(), token: randomUUID(),
    expires_at: new Date(Date.now() + 21 * 86400000).toISOString() };
  await insertAsService(backend, 'advance_requests', request);
  return { tour, date, request };
}

test('the owner connects a mailbox through the pop-up, talks with the promoter and keeps custom threads', async (t) => {
  const email = uniqueEmail('advance-mail-owner');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Ada Advance' });
  const { tour, date, request } = await tourWithSentRequest(email);

  const browser = await launchBrowser({}, { pdfViewer: true });
  t.after(() => browser.close());
  // Function calls of every window go to the instance that knows the product site and the provider.
  await browser.context.route('**/functions/v1/**', (route) => {
    const url = new URL(route.request().url());
    return route.continue({ url: functionsServer.url + url.pathname + url.search });
  });
  const page = await watchedPage(t, browser.context);
  await page.setViewportSize({ width: 1440, height: 900 });
  const alerts = await collectMessages(page);
  await signIn(page, site.url, email, PASSWORD);

  // Connecting: the consent pop-up returns a code, the backend exchanges it and keeps the token to itself.
  await moveWithinApp(page, '/profile');
  const card = page.getByTestId('email-connection-card');
  await card.getByRole('button', { name: 'Connect Gmail' }).click();
  assert.match(await alerts.shown(/^✅ Successfully connected/), /^✅ Successfully connected ada@mailbox\.test\n\n✓ Token saved and verified\n✓ Expires: /);
  await card.getByText('Gmail · ada@mailbox.test').waitFor();
  assert.deepEqual(provider.state.exchanges.map((e) => e.redirect_uri), [`${site.url}/oauth-callback`], 'the exchange names the consent request\'s redirect address');
  const [connection] = await serviceRows(backend, `email_connections?connected_email=eq.ada@mailbox.test&select=*&order=created_at.desc&limit=1`);
  assert.equal(connection.token_saved, true);
  assert.ok(!/access-|refresh-/.test(JSON.stringify(connection)));
  await shootBoth(page, 'profile-mail-connected', { fullPage: false });

  // The conversation: a reply goes out from the connected mailbox.
  await moveWithinApp(page, `/advance?id=${tour.id}`);
  const general = page.getByTestId('advance-card-general');
  await general.getByRole('button', { name: 'Conversation' }).click();
  const panel = page.getByTestId('conversation-panel');
  await panel.getByText('Start a conversation with promoter@venue.test').waitFor();
  await panel.getByText('From: ada@mailbox.test').waitFor();
  await panel.locator('.ql-editor').fill('Could you send the stage plot?');
  await panel.getByRole('button', { name: 'Send' }).click();
  await panel.locator('[data-direction="outbound"]').getByText('Could you send the stage plot?').waitFor();
  await panel.getByText('Reply will be threaded with original email').waitFor();
  const sent = provider.state.sent.at(-1);
  assert.deepEqual([sent.from, sent.to, sent.subject], ['ada@mailbox.test', ['promoter@venue.test'], 'Re: Advance Form - Roundhouse']);

  // The promoter answers; a synchronisation outside the page stores it and the open panel shows it.
  provider.state.inbox.push({ id: `<${randomUUID()}@venue.test>`, from: 'promoter@venue.test', to: ['ada@mailbox.test'], subject: 'Re: Advance Form - Roundhouse',
    text: 'Attached.\nCheers, Pat', sent_at: new Date().toISOString(), in_reply_to: sent.id,
    attachments: [{ id: 'plot-1', filename: 'plot.pdf', content_type: 'application/pdf', data: Buffer.from('%PDF-1.4 plot').toString('base64') },
      { id: 'scan-1', filename: 'Venue scan.zip', content_type: 'application/zip', size: 60 * 1024 * 1024, data: '' }] });
  const signedIn = await fetch(`${backend.BACKEND_URL}/auth/v1/token?grant_type=password`, {
    method: 'POST', headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' }, body: JSON.stringify({ email, password: PASSWORD }),
  }).then((response) => response.json());
  const [thread] = await serviceRows(backend, `advance_email_threads?advance_request_id=eq.${request.id}&select=id`);
  const synced = await fetch(`${functionsServer.url}/functions/v1/sync-inbound-emails`, {
    method: 'POST', headers: { apikey: backend.BACKEND_PUBLIC_KEY, authorization: `Bearer ${signedIn.access_token}`, 'content-type': 'application/json' },
    body: JSON.stringify({ thread_ids: [thread.id] }),
  }).then((response) => response.json());
  assert.ok(synced.synced === 1 || synced.synced === 0, JSON.stringify(synced)); // the panel's own sync may have taken it first
  const inbound = panel.locator('[data-direction="inbound"]');
  await inbound.getByText('Cheers, Pat').waitFor();
  assert.equal(await inbound.getByText('promoter', { exact: true }).count(), 1);
  // A file larger than the backend keeps is named, with its size, as not kept.
  assert.equal(await inbound.getByTestId('file-not-kept').innerText(), 'Venue scan.zip (60.0 MB) — not kept: larger than 50 MB');
  // A received file goes into the show date's day-sheet files once.
  await inbound.getByRole('button', { name: 'Save to day sheet' }).click();
  await inbound.getByText('Saved to day sheet').waitFor();
  const [savedFile, ...others] = await eventually(backend, `tourvane_attachments?venue_id=eq.${date.id}&select=file_name,file_url`);
  assert.deepEqual(others, []);
  assert.equal(savedFile.file_name, 'plot.pdf');
  // The received file is kept in the tour's private folder and opens through a short signed link only.
  assert.ok(savedFile.file_url.startsWith(`${backend.BACKEND_URL}/storage/v1/object/authenticated/uploads/${tour.id}/advance-mail/`), savedFile.file_url);
  // Stored files are served sandboxed, so the PDF is read through that link and shown from its bytes.
  const signedLink = new RegExp(`/storage/v1/object/sign/uploads/${tour.id}/advance-mail/.+/plot\\.pdf\\?token=`);
  const read = browser.context.waitForEvent('request', { predicate: (request) => signedLink.test(request.url()) });
  const opened = browser.context.waitForEvent('page');
  await inbound.getByRole('button', { name: 'plot.pdf' }).click();
  const viewer = await opened;
  await viewer.waitForLoadState();
  const link = new URL((await read).url());
  await viewer.waitForURL(/^blob:/);
  const expires = JSON.parse(Buffer.from(link.searchParams.get('token').split('.')[1], 'base64url').toString());
  assert.ok(expires.exp - Math.floor(Date.now() / 1000) <= 300, 'the link lasts 300 s');
  await viewer.close();
  await shootBoth(page, 'advance-conversation', { fullPage: false });
  await panel.getByRole('button', { name: 'Close thread' }).click();

  // The templates: each save raises the version; the editor shows the questions of the category.
  for (const title of ['Show Basics', 'Show Basics 2']) {
    await page.getByRole('button', { name: 'Edit Forms' }).click();
    const editor = page.getByRole('dialog');
    await editor.getByText('Venue Contact Name').or(editor.locator('input[value="Venue Contact Name"]')).first().waitFor();
    await editor.getByLabel('Form Title').fill(title);
    if (title === 'Show Basics') {
      await editor.getByRole('button', { name: 'Add Question' }).click();
      assert.equal(await editor.getByTestId('template-question').count(), 7);
      await shootBoth(page, 'advance-template-editor', { fullPage: false });
    }
    await editor.getByRole('button', { name: 'Save Template' }).click();
    await editor.waitFor({ state: 'detached' });
    await eventually(backend, `advance_form_templates?tour_id=eq.${tour.id}&name=eq.general&title=eq.${encodeURIComponent(title)}&select=id`);
  }
  const [saved] = await serviceRows(backend, `advance_form_templates?tour_id=eq.${tour.id}&name=eq.general&select=version,questions_json`);
  assert.equal(saved.version, 3);
  assert.equal(JSON.parse(saved.questions_json).at(-1).label, 'New Question');

  // A custom thread: its category comes from the name, its first message goes out, and it can be deleted.
  await page.getByRole('button', { name: 'New thread' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel('Thread name').fill('Band Logistics!!');
  await dialog.getByLabel('To').fill('tm@venue.test; other@venue.test');
  await shootBoth(page, 'advance-new-thread', { fullPage: false });
  // A first message that does not go keeps nothing: no thread, no request reading "sent"; the dialog offers it again.
  provider.state.refuseSend = true;
  await dialog.getByRole('button', { name: 'Create & send' }).click();
  await page.getByText('Could not create thread').waitFor();
  assert.deepEqual(await serviceRows(backend, `advance_email_threads?tour_id=eq.${tour.id}&title=not.is.null&select=id`), []);
  assert.deepEqual(await serviceRows(backend, `advance_requests?tour_id=eq.${tour.id}&category=like.custom_*&select=status`), []);
  provider.state.refuseSend = false;
  await dialog.getByRole('button', { name: 'Create & send' }).click();
  const custom = page.getByTestId('advance-card-custom_band_logistics');
  await custom.waitFor();
  const [made] = await eventually(backend, `advance_email_threads?tour_id=eq.${tour.id}&title=not.is.null&select=category,recipient_email,subject`);
  assert.deepEqual(made, { category: 'custom_band_logistics', recipient_email: 'tm@venue.test', subject: 'Band Logistics!! - Roundhouse' });
  await page.getByTestId('conversation-panel').getByText('Starting a new thread for Band Logistics!!.').waitFor();
  await custom.getByRole('button', { name: 'Delete thread' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await custom.waitFor({ state: 'detached' });
  assert.deepEqual(await serviceRows(backend, `advance_email_threads?tour_id=eq.${tour.id}&title=not.is.null&select=id`), []);
});

test('with the mail sign-in settings unset, connecting names the missing setting', async (t) => {
  const email = uniqueEmail('advance-mail-unset');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Una Unset' });
  const plain = await serveDist(); // the shared build carries no mail sign-in settings
  t.after(() => plain.close());
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await watchedPage(t, browser.context);
  const messages = await collectMessages(page);
  await signIn(page, plain.url, email, PASSWORD);
  await moveWithinApp(page, '/profile');
  await page.getByTestId('email-connection-card').getByRole('button', { name: 'Connect Gmail' }).click();
  assert.equal(await messages.shown(/^Connection failed/), 'Connection failed: Email sign-in is not configured: the setting mailOAuthClientId is not set.');
});
