// The venue directory in Chromium against the built front end and the running local backend: browsing and
// searching signed out, submitting a venue and confirming it from the mailed link, and a super administrator
// publishing, editing and deleting it on "Venue Database Admin" (where other users are not authorised); a tour
// administrator contributing a day sheet's PDF, which the venue's public page then links.
// The mailed confirmation link opens the public page that the local backend serves at its own address.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { localDay } from './support/days.mjs';
import { ownedTour, WALK_PASSWORD } from './support/budgetPages.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';

const shared = useSite();
const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;
const SUBMITTER = 'a@b.co';
let backend;

const serviceHeaders = () => ({ apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}`, 'content-type': 'application/json' });
const service = async (method, path, body) => {
  const response = await fetch(`${backend.BACKEND_URL}/rest/v1/${path}`, { method, headers: serviceHeaders(), body: body && JSON.stringify(body) });
  assert.ok(response.ok, `${method} ${path}: ${response.status}`);
  return response.status === 204 ? null : response.json().catch(() => null);
};

before(async () => {
  backend = await readBackendEnv();
  // The directory starts without the records these walks create (earlier runs left theirs).
  for (const filter of ['name=ilike.Brixton*', 'name=ilike.Leeds Beckett*', 'name=eq.Test Hall']) await service('DELETE', `venues?${filter}`);
});

// Public pages whole; pages inside the frame as the window shows them (its header stays on top).
async function shots(page, name, { fullPage = true } = {}) {
  if (!SCREENSHOT) return;
  const setLightMode = (light) => page.evaluate(`localStorage.setItem('light_mode', '${light}');
    document.documentElement.classList.toggle('light-mode', ${light});
    window.dispatchEvent(new CustomEvent('themeChange', { detail: { lightMode: ${light} } }));`);
  await page.screenshot({ path: `${SCREENSHOT}/${name}-dark.png`, fullPage });
  await setLightMode(true);
  await page.screenshot({ path: `${SCREENSHOT}/${name}-light.png`, fullPage });
  await setLightMode(false);
}

async function mailsTo(recipient, since) {
  return (await service('GET', `mail_outbox?recipient=eq.${encodeURIComponent(recipient)}&created_at=gt.${encodeURIComponent(since)}&order=created_at.desc`)) ?? [];
}

test('signed out: browse and search the directory; unknown records and unsafe links', async (t) => {
  const brixton = randomUUID();
  await insertAsService(backend, 'venues', { id: brixton, name: 'Brixton Academy', city: 'London', country: 'GB', capacity: 4921,
    cap_band: '2,500+', venue_type: 'Academy', website: 'javascript:alert(1)', phone: '+44 20 7771 3000', curfew: '23:00',
    pa_system: 'L-Acoustics K2', accessibility_url: 'https://access.example/brixton' });
  await insertAsService(backend, 'venues', { id: randomUUID(), name: 'Leeds Beckett', city: 'Leeds', country: 'GB', cap_band: '400–1,000' });

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1200, height: 900 });
  await page.goto(`${shared.site.url}/venues`);
  await page.getByRole('heading', { name: 'Venue Directory' }).waitFor();
  const count = page.getByTestId('venue-count');
  await page.getByLabel('Search venues').fill('brix');
  await assert.doesNotReject(count.filter({ hasText: '1 venue matching "brix"' }).waitFor());
  await shots(page, 'public-venues');
  await page.getByLabel('Search venues').fill('zzz');
  await page.getByText('No venues match "zzz".').waitFor();

  await page.getByLabel('Search venues').fill('brix');
  await page.getByRole('link', { name: /Brixton Academy/ }).click();
  await page.getByRole('heading', { name: 'Brixton Academy' }).waitFor();
  assert.equal(await page.getByText('javascript:alert(1)').count(), 1, 'the website is shown');
  assert.equal(await page.locator('a[href^="javascript"]').count(), 0, 'but not as a link');
  assert.equal(await page.getByRole('link', { name: '+44 20 7771 3000' }).getAttribute('href'), 'tel:+442077713000');
  assert.equal(await page.getByRole('link', { name: 'access.example/brixton' }).getAttribute('href'), 'https://access.example/brixton');
  await shots(page, 'public-venue-detail');

  // A venue known by name and place only: its page says what is missing and how to add it, instead of staying blank.
  const bare = randomUUID();
  await insertAsService(backend, 'venues', { id: bare, name: `Bare Rooms ${bare.slice(0, 6)}`, city: 'Hull', country: 'GB' });
  await page.goto(`${shared.site.url}/venues/${bare}`);
  await page.getByRole('heading', { name: `Bare Rooms ${bare.slice(0, 6)}` }).waitFor();
  const missing = page.getByTestId('venue-no-facts');
  await missing.getByText('No details yet').waitFor();
  await missing.getByText('The directory has no address, capacity, contacts, logistics or technical details for this venue yet.').waitFor();
  assert.equal(await missing.getByRole('link', { name: 'Suggest an edit' }).getAttribute('href'), `/venues/${bare}/suggest-edit`);
  await shots(page, 'public-venue-no-facts');
  await service('DELETE', `venues?id=eq.${bare}`);

  await page.goto(`${shared.site.url}/venues/no-such-venue`);
  await page.getByText('Venue not found.').waitFor();
});

test('a submission is confirmed only by the mailed link, once', async (t) => {
  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1200, height: 900 });
  const rpcCalls = [];
  page.on('request', (request) => {
    if (request.url().includes('/rest/v1/rpc/')) rpcCalls.push({ url: request.url(), body: request.postDataJSON() });
  });
  const since = new Date(Date.now() - 1000).toISOString();

  await page.goto(`${shared.site.url}/venues/verify`);
  await page.getByText('Missing verification token.').waitFor();
  assert.deepEqual(rpcCalls, [], 'nothing is asked without a token');

  await page.goto(`${shared.site.url}/venues/submit`);
  await page.getByRole('heading', { name: 'Add a venue' }).waitFor();
  const submit = page.getByRole('button', { name: 'Submit venue' });
  assert.equal(await submit.isDisabled(), true);
  await page.getByLabel('Your email').fill(SUBMITTER);
  await page.getByLabel('Venue name').fill('Test Hall');
  await page.getByLabel('City', { exact: false }).and(page.locator('#city')).fill('Leeds');
  await shots(page, 'public-venue-submit');
  await submit.click();
  await page.getByRole('heading', { name: 'Submission received' }).waitFor();
  const call = rpcCalls.find((c) => c.url.endsWith('/rpc/public_submit_venue'));
  assert.deepEqual(call.body.p_proposed_data, { name: 'Test Hall', city: 'Leeds' });

  const mails = await mailsTo(SUBMITTER, since);
  assert.equal(mails.length, 1);
  const link = mails[0].text_body.match(/https?:\/\/\S+/)[0];
  // The link opens the page the local backend serves at the product site's address.
  assert.ok(link.startsWith(`${backend.BACKEND_URL}/venues/verify?token=`), link);
  const [submission] = await service('GET', `venue_submissions?select=id&submitter_email=eq.${SUBMITTER}&order=created_at.desc&limit=1`);

  await page.goto(`${shared.site.url}/venues/verify?token=${submission.id}`);
  await page.getByText('This link is invalid or expired. If you already confirmed, you can ignore this.').waitFor();
  await page.goto(link);
  await page.getByRole('heading', { name: "Thanks — you're confirmed" }).waitFor();
  await shots(page, 'public-venue-verified');
  await page.goto(link);
  await page.getByText('This link is invalid or expired. If you already confirmed, you can ignore this.').waitFor();
});

test('a submission whose confirmation mail cannot be queued says so, and the mail can be sent later', async (t) => {
  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1200, height: 900 });
  const email = uniqueEmail('venue-unmailed');
  const since = new Date(Date.now() - 1000).toISOString();
  // The mail service refuses the first request, as it does while its budget is spent.
  let refusals = 1;
  await page.route('**/functions/v1/send-venue-submission-verification', async (route) => {
    if (refusals-- > 0) return route.fulfill({ status: 503, json: { error: 'The mail service is unavailable' } });
    return route.continue();
  });
  await page.goto(`${shared.site.url}/venues/submit`);
  await page.getByLabel('Your email').fill(email);
  await page.getByLabel('Venue name').fill('Brixton Unmailed Hall');
  await page.getByLabel('City', { exact: false }).and(page.locator('#city')).fill('London');
  await page.getByRole('button', { name: 'Submit venue' }).click();
  await page.getByRole('heading', { name: 'Submission saved, not confirmed yet' }).waitFor();
  assert.equal(await page.getByText(`We'll email ${email}`).count(), 0, 'no promise of a mail that was not queued');
  assert.match(await page.getByRole('alert').innerText(), /couldn't send the confirmation e-mail to .*The mail service is unavailable/);
  assert.deepEqual(await mailsTo(email.toLowerCase(), since), []);
  await shots(page, 'public-venue-unmailed');

  await page.getByRole('button', { name: 'Send the confirmation e-mail again' }).click();
  await page.getByRole('heading', { name: 'Submission received' }).waitFor();
  const mails = await mailsTo(email.toLowerCase(), since);
  assert.equal(mails.length, 1);
  await page.goto(mails[0].text_body.match(/https?:\/\/\S+/)[0]);
  await page.getByRole('heading', { name: "Thanks — you're confirmed" }).waitFor();
});

async function signedInPage(t, email, password) {
  const browser = await launchBrowser();
  const page = await watchedPage(t, browser.context, { close: () => browser.close() });
  await page.setViewportSize({ width: 1280, height: 900 });
  await signIn(page, shared.site.url, email, password);
  return page;
}

test('only super administrators reach Venue Database Admin; they publish, edit and delete', async (t) => {
  const userEmail = uniqueEmail('venue-user');
  await createConfirmedAccount(backend, { email: userEmail, password: 'venue-pass-1', fullName: 'Una User' });
  const user = await signedInPage(t, userEmail, 'venue-pass-1');
  const directoryReads = [];
  user.on('request', (request) => {
    if (/\/rest\/v1\/(venues|rpc\/admin_)/.test(request.url())) directoryReads.push(request.url());
  });
  await moveWithinApp(user, '/admin-venues');
  await user.getByText('Not authorised').waitFor();
  await user.getByText('This page is only available to Tourvane admins.').waitFor();
  assert.deepEqual(directoryReads, []);

  const chiefEmail = uniqueEmail('venue-chief');
  await createConfirmedAccount(backend, { email: chiefEmail, password: 'venue-pass-2', fullName: 'Cleo Chief' });
  await insertAsService(backend, 'user_roles', { id: randomUUID(), email: chiefEmail, role: 'super_admin' });
  // An edit proposal that repeats every value of a record changes nothing.
  const repeated = { id: randomUUID(), name: `Repeat Hall ${randomUUID().slice(0, 8)}`, city: 'York', country: 'GB', capacity: 250, curfew: '23:00' };
  await insertAsService(backend, 'venues', repeated);
  const proposal = await fetch(`${backend.BACKEND_URL}/rest/v1/rpc/public_submit_venue`, {
    method: 'POST',
    headers: { apikey: backend.BACKEND_PUBLIC_KEY, 'content-type': 'application/json' },
    body: JSON.stringify({ p_kind: 'edit_proposal', p_venue_id: repeated.id,
      p_proposed_data: { name: repeated.name, city: 'York', country: 'GB', capacity: '250', curfew: '23:00' },
      p_submitter_email: 'same@b.co', p_submitter_name: null, p_submitter_relationship: null, p_submitter_notes: null }),
  });
  const { id: proposalId } = await proposal.json();
  await service('PATCH', `venue_submissions?id=eq.${proposalId}`, { verified_at: new Date().toISOString() });

  const chief = await signedInPage(t, chiefEmail, 'venue-pass-2');
  await moveWithinApp(chief, '/admin-venues');
  await chief.getByRole('heading', { name: 'Venue Database Admin' }).waitFor();
  await chief.getByRole('tab', { name: 'Submissions' }).click();
  const card = chief.getByTestId('submission-card').filter({ hasText: 'Test Hall' }).filter({ hasText: SUBMITTER }).first();
  await card.waitFor();
  const repeat = chief.getByTestId('submission-card').filter({ hasText: repeated.name });
  await repeat.getByText('No field changes — nothing to apply.').waitFor();
  await shots(chief, 'admin-venues-submissions', { fullPage: false });
  await card.getByRole('button', { name: 'Publish' }).click();
  await chief.getByRole('alertdialog').getByRole('button', { name: 'Publish' }).click();
  await chief.getByText('Submission approved').waitFor();

  await chief.getByRole('tab', { name: 'Venues' }).click();
  await chief.getByLabel('Search venues').fill('Test Hall');
  await chief.getByRole('button', { name: /Test Hall/ }).click();
  await chief.getByRole('button', { name: 'Save', exact: true }).click();
  await chief.getByText('No changes to save').waitFor();
  await chief.getByLabel('Curfew', { exact: true }).fill('22:30');
  await shots(chief, 'admin-venues-editor', { fullPage: false });
  await chief.getByRole('button', { name: 'Save', exact: true }).click();
  await chief.getByText('Saved: Test Hall').waitFor();
  const [record] = await service('GET', 'venues?select=id,curfew,city&name=eq.Test%20Hall');
  assert.equal(record.curfew, '22:30');

  await chief.getByRole('tab', { name: 'Venues' }).click();
  await chief.getByLabel('Search venues').fill('Test Hall');
  const row = chief.getByRole('button', { name: /Test Hall/ });
  if ((await row.getAttribute('aria-expanded')) !== 'true') await row.click();
  const rider = 'Tech Rider v2 (final).pdf';
  await chief.getByLabel('Upload doc').setInputFiles({ name: rider, mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4 rider') });
  await chief.getByText(`Attached ${rider}`).waitFor();
  await chief.getByText(rider, { exact: true }).waitFor();
  const [withDocument] = await service('GET', `venues?select=spec_pdf_urls&id=eq.${record.id}`);
  assert.match(withDocument.spec_pdf_urls[0].url, new RegExp(`/storage/v1/object/public/venue-specs/${record.id}/\\d+-Tech_Rider_v2_final_\\.pdf$`));
  await chief.getByRole('button', { name: `Remove ${rider}` }).click();
  await chief.getByRole('alertdialog').getByRole('button', { name: 'Remove' }).click();
  await chief.getByText('Spec PDF removed').waitFor();
  await chief.getByRole('button', { name: 'Delete venue' }).click();
  await chief.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await chief.getByText('Venue deleted').waitFor();
  assert.deepEqual(await service('GET', 'venues?select=id&name=eq.Test%20Hall'), []);
});

test('a day sheet PDF contributed to the matched venue is linked from its public page', async (t) => {
  const run = randomUUID().slice(0, 8);
  const { email, userId, tourId } = await ownedTour(backend, 'venue-share');
  const hall = { id: randomUUID(), name: `Brixton Electric ${run}`, city: `Brixton ${run}`, country: 'GB' };
  await insertAsService(backend, 'venues', hall);
  await insertAsService(backend, 'tour_dates', { id: randomUUID(), tour_id: tourId, date: localDay(0), name: `${hall.name}, Stage 1`, city: hall.city, country: 'GB', day_type: 'show_day' });

  const page = await signedInPage(t, email, WALK_PASSWORD);
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}`);
  const files = page.getByTestId('attachments-section');
  const spec = Buffer.from('%PDF-1.4\n% Brixton Electric stage spec\n%%EOF\n');
  await files.getByTestId('attachment-input').setInputFiles({ name: 'stage-spec.pdf', mimeType: 'application/pdf', buffer: spec });
  const row = files.getByTestId('attachment-row').filter({ hasText: 'stage-spec.pdf' });
  await row.getByRole('button', { name: 'Contribute to Tourvane venue database' }).click();
  const question = page.getByRole('alertdialog');
  await question.getByText(`Contribute this PDF (stage-spec.pdf) to the Tourvane venue database for ${hall.name}? Other users on this venue will see it as a shared tech spec.`).waitFor();
  await question.getByRole('button', { name: 'Contribute' }).click();
  await page.getByText('Shared as venue tech spec').waitFor();
  await files.getByRole('button', { name: 'stage-spec.pdf' }).first().waitFor();
  const [contributed] = await eventually(backend, `venues?id=eq.${hall.id}&select=spec_pdf_urls`, (rows) => rows[0]?.spec_pdf_urls?.length === 1);
  assert.deepEqual([contributed.spec_pdf_urls[0].filename, contributed.spec_pdf_urls[0].uploaded_by], ['stage-spec.pdf', userId]);

  // Anyone, signed out, finds the shared document on the venue's public page; its link serves the PDF.
  const visitor = await watchedPage(t, shared.browser.context);
  await visitor.goto(`${shared.site.url}/venues/${hall.id}`);
  await visitor.getByRole('heading', { name: hall.name }).waitFor();
  const link = visitor.getByRole('link', { name: 'stage-spec.pdf' });
  const href = await link.getAttribute('href');
  assert.match(href, new RegExp(`/storage/v1/object/public/venue-specs/${hall.id}/\\d+-stage-spec\\.pdf$`));
  await shots(visitor, 'public-venue-shared-spec');
  const served = await fetch(href);
  assert.equal(served.status, 200);
  assert.deepEqual(Buffer.from(await served.arrayBuffer()), spec);
});
