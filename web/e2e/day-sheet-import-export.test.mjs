// Importing a promoter's documents into a day and printing day sheets, in Chromium against the built front end
// and the running local backend. The assistant's model is a fake on loopback behind a second server instance
// (the shared local server has no model provider, which the first drop shows); the page's invoke-ai requests
// are handed to that instance. The PDFs are caught as the browser's downloads.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';
import { startExtraServer, startFakeProvider } from '../../backend/tests/features/support/extraServer.mjs';
import { dropFiles } from './support/drops.mjs';

const shared = useSite();
const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;
const HEIC = path.join(path.dirname(new URL(import.meta.url).pathname), 'fixtures/IMG_0001.HEIC');

let provider;
let extra;
// What the fake model answers next.
let nextAnswer = '{}';
before(async () => {
  provider = await startFakeProvider(() => ({ status: 200, body: { answer: nextAnswer } }));
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'model-key' });
});
after(async () => {
  await extra?.stop();
  await provider?.stop();
});

const drop = (page, files) => dropFiles(page, page.getByTestId('ai-document-upload'), files);

const pdfFile = (name) => ({ name, type: 'application/pdf', bytes: Buffer.from(`%PDF-1.4\n% ${name}\n`) });

test('Day sheet: documents dropped, read, reviewed and imported; one day and three days printed', async (t) => {
  const backend = await readBackendEnv();
  const run = randomUUID().slice(0, 8);
  const email = uniqueEmail('ds-import');
  const userId = await createConfirmedAccount(backend, { email, password: 'import-pass-1', fullName: 'Ivy Import' });
  const artist = { id: randomUUID(), name: `Juniper ${run}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artist.id, user_id: userId, role: 'admin' });
  const tourId = randomUUID();
  await insertAsService(backend, 'tours', { id: tourId, name: 'Juniper Tour', artist_id: artist.id, artist_name: artist.name, status: 'active', home_country: 'GB' });
  const days = [randomUUID(), randomUUID(), randomUUID()];
  await insertAsService(backend, 'tour_dates', { id: days[0], tour_id: tourId, date: '2025-06-14', name: 'AC/DC Arena', city: 'Leeds', country: 'GB', day_type: 'show_day' });
  await insertAsService(backend, 'tour_dates', { id: days[1], tour_id: tourId, date: '2025-06-15', name: 'Corn Exchange', city: 'York', country: 'GB', day_type: 'show_day' });
  await insertAsService(backend, 'tour_dates', { id: days[2], tour_id: tourId, date: '2025-06-16', name: 'Travel', city: 'Hull', country: 'GB', day_type: 'travel_day' });
  const hiding = { id: randomUUID(), tour_id: tourId, venue_id: days[0], visibility_mode: 'canonical_hidden', visible_user_ids: [] };
  const detail = { id: randomUUID(), tour_id: tourId, venue_id: days[0], address: 'Torstr. 1, 10115 Berlin, Germany', phone: '000' };
  await insertAsService(backend, 'tourvane_venue_details', hiding);
  await insertAsService(backend, 'tourvane_venue_details', detail);
  const rows = (query, ready) => eventually(backend, query, ready);

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1360, height: 1000 });
  if (process.env.DEBUG_WALK) page.on('console', (message) => console.error('page:', message.text()));
  await signIn(page, shared.site.url, email, 'import-pass-1');
  await moveWithinApp(page, `/tourvane-tour?tourId=${tourId}&date=2025-06-14`);
  await page.getByTestId('ai-document-upload').waitFor();
  await page.getByText('Drop file or click to import').waitFor();
  await shootBoth(page, 'import-drop-zone', { fullPage: false });

  // Without a model provider the shared server refuses; the toast says the assistant is not set up and names the setting.
  await drop(page, [pdfFile('advance.pdf')]);
  await page.getByText('What would you like to do?').waitFor();
  await page.getByRole('button', { name: 'Analyse for data only' }).click();
  await page.getByText('Failed to process file').waitFor();
  await page.getByText("The assistant's model provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_MODEL_PROVIDER_URL.").waitFor();

  // From here the page's assistant requests go to the instance with the fake model.
  await page.route('**/functions/v1/invoke-ai', async (route) => {
    const response = await route.fetch({ url: `${extra.url}/functions/v1/invoke-ai` });
    await route.fulfill({ response });
  });

  // A CSV file reaches the model as prompt text; an answer of only empty lists leaves nothing to review.
  nextAnswer = '{"schedule_items": [], "contacts": [], "notes": [], "venue_info": {}, "hotel_info": null}';
  const csvAsked = provider.requests.length;
  await drop(page, [{ name: 'running order.csv', type: '', bytes: Buffer.from('Time,Item\n19:00,Doors\n') }]);
  await page.getByRole('button', { name: 'Analyse for data only' }).click();
  await page.getByText('Could not extract data').waitFor();
  const csvRequest = provider.requests[csvAsked].body;
  assert.match(csvRequest.prompt, /CSV content:\nTime,Item\n19:00,Doors\n$/);
  assert.equal(csvRequest.documents, undefined);

  // Three files, analyse and save: files 2 and 3 stored first, then file 1 stored and read.
  const asked = provider.requests.length;
  nextAnswer = '```json\n{"schedule_items": [{"title": "Doors", "start_time": "19:00", "end_time": null, "description": "Doors"}], "contacts": [], "notes": [], "venue_info": null, "hotel_info": null}\n```';
  await drop(page, [pdfFile('one.pdf'), pdfFile('two.pdf'), pdfFile('three.pdf')]);
  await page.getByText('What would you like to do with these 3 files?').waitFor();
  await page.getByText('Analysis only runs on the first file (one.pdf); the rest just save.').waitFor();
  await shootBoth(page, 'import-chooser', { fullPage: false });
  await page.getByRole('button', { name: 'Analyse and save (analyse first, save all)' }).click();
  const review = page.getByTestId('import-review');
  await review.getByText('1 schedule item').waitFor();
  assert.equal(provider.requests.length - asked, 1, 'exactly one document read');
  const attachments = await rows(`tourvane_attachments?venue_id=eq.${days[0]}&select=file_name,file_url,uploaded_by,created_at&order=created_at`, (list) => list.length === 3);
  assert.deepEqual(attachments.map((row) => row.file_name), ['two.pdf', 'three.pdf', 'one.pdf']);
  assert.ok(attachments.every((row) => /^tourvane-docs\/\d+-[0-9a-f]{32}-(one|two|three)\.pdf$/.test(row.file_url) && row.uploaded_by === userId));
  await review.getByRole('button', { name: 'Cancel' }).click();

  // A HEIC photo: stored as a JPEG, read as a picture no larger than 1500 px; a full extraction reviewed and imported.
  nextAnswer = JSON.stringify({
    schedule_items: [{ title: 'Load in', start_time: '14:00', end_time: '15:00', description: 'Dock B' }, { title: 'Doors', start_time: '19:00', description: '' }],
    contacts: [{ name: 'Sam Promoter', role: 'Promoter', phone: '+44 1', email: 'sam@example.com' }],
    notes: [{ section: 'backline', content: 'Amps <b>stay</b> on stage\nDrum riser 8x8' }],
    venue_info: { phone: '123', capacity: '1,500 standing' },
    hotel_info: { property_name: 'Grand Hotel', address: 'Station Rd 1, Leeds', phone: '', booking_reference: 'ABC' },
  });
  const before = provider.requests.length;
  await drop(page, [{ name: 'IMG_0001.HEIC', type: '', bytes: await readFile(HEIC) }]);
  await page.getByRole('button', { name: 'Analyse and save' }).click();
  await review.getByText('2 schedule items').waitFor();
  const sent = provider.requests.slice(before);
  assert.equal(sent.length, 1);
  const document = sent[0].body.documents[0];
  assert.equal(document.media_type, 'image/jpeg');
  const size = await page.evaluate(async (base64) => {
    const bitmap = await globalThis.createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: 'image/jpeg' }));
    return [bitmap.width, bitmap.height];
  }, document.base64);
  assert.deepEqual(size, [1500, 750], 'the 2400 × 1200 photo is sent at 1500 px on its longer side');
  const photo = await rows(`tourvane_attachments?venue_id=eq.${days[0]}&file_name=eq.IMG_0001.jpg&select=file_url,file_type`);
  assert.match(photo[0].file_url, /^tourvane-docs\/\d+-[0-9a-f]{32}-IMG_0001\.jpg$/);
  assert.equal(photo[0].file_type, 'image/jpeg');

  // Leave out the second schedule item, then import.
  await review.getByRole('button', { name: 'Show 2 schedule items' }).click();
  await review.getByRole('checkbox', { name: 'Include item 2' }).click();
  await review.getByText('1 of 2 schedule items').waitFor();
  await review.getByText('Hotel: Grand Hotel').waitFor();
  await shootBoth(page, 'import-review', { fullPage: false });
  await review.getByRole('button', { name: 'Import Selected' }).click();
  await page.getByText('Selected data imported').waitFor();

  const schedule = await rows(`tourvane_schedule_items?venue_id=eq.${days[0]}&select=title,start_time,end_time,description`);
  assert.deepEqual(schedule, [{ title: 'Load in', start_time: '14:00', end_time: '15:00', description: 'Dock B' }]);
  const notes = await rows(`tourvane_notes?venue_id=eq.${days[0]}&select=section,content,tour_date_id,status`);
  assert.deepEqual(notes, [{ section: 'general', content: '<p>Amps &lt;b&gt;stay&lt;/b&gt; on stage<br>Drum riser 8x8</p>', tour_date_id: days[0], status: null }]);
  const details = await rows(`tourvane_venue_details?venue_id=eq.${days[0]}&select=id,phone,capacity,visibility_mode&order=id`, (list) => list.some((row) => row.phone === '123'));
  assert.deepEqual(details.find((row) => row.id === detail.id), { id: detail.id, phone: '123', capacity: 1500, visibility_mode: null });
  assert.deepEqual(details.find((row) => row.id === hiding.id), { id: hiding.id, phone: null, capacity: null, visibility_mode: 'canonical_hidden' });
  assert.equal(details.length, 2);
  const stays = await rows(`accommodations?venue_id=eq.${days[0]}&select=property_name,booking_reference,phone`);
  assert.deepEqual(stays, [{ property_name: 'Grand Hotel', booking_reference: 'ABC', phone: null }]);
  const contacts = await rows(`tourvane_contacts?venue_id=eq.${days[0]}&select=name,role`);
  assert.deepEqual(contacts, [{ name: 'Sam Promoter', role: 'Promoter' }]);

  // One day through the export dialog.
  await page.getByTestId('schedule-section').getByText('Load in').waitFor();
  await page.getByRole('button', { name: 'Export Daysheet' }).click();
  const single = page.getByTestId('export-day-dialog');
  await single.getByText('Location: Berlin, Germany').waitFor();
  await single.getByText('Schedule (1 item)').waitFor();
  await single.getByText('Notes (1)').waitFor();
  await shootBoth(page, 'export-day-dialog', { fullPage: false });
  // Every frame the export adds is sandboxed, its document refuses every script of its own, and none is left
  // behind.
  await page.evaluate(() => {
    const view = globalThis;
    view.exportFrames = [];
    new view.MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          if (node.tagName !== 'IFRAME') continue;
          const policy = /<head><meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(node.getAttribute('srcdoc') ?? '');
          view.exportFrames.push([node.getAttribute('sandbox'), policy?.[1] ?? null]);
        }
      }
    }).observe(view.document.body, { childList: true });
  });
  const download = page.waitForEvent('download');
  await single.getByRole('button', { name: 'Export PDF' }).click();
  const file = await download;
  assert.deepEqual(await page.evaluate(() => globalThis.exportFrames), [['allow-same-origin allow-scripts', "script-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'"]]);
  assert.equal(await page.locator('iframe[srcdoc]').count(), 0);
  assert.equal(file.suggestedFilename(), 'AC-DC Arena - 2025-06-14.pdf');
  if (SCREENSHOT) await file.saveAs(`${SCREENSHOT}/export-day.pdf`);
  const pdf = await readFile(await file.path(), 'latin1');
  assert.match(pdf, /^%PDF-/);
  assert.equal((pdf.match(/\/Type \/Page\b/g) ?? []).length, 1);
  assert.match(pdf, /\/URI \(http/, 'the footer links to the product site');
  await single.waitFor({ state: 'hidden' });

  // Three days in one file, one page or more each.
  await page.getByRole('button', { name: 'Export All Daysheets' }).click();
  const several = page.getByTestId('export-days-dialog');
  await several.getByRole('button', { name: 'Export 3 Days as PDF' }).waitFor();
  await several.getByRole('button', { name: 'Select None' }).click();
  await several.getByRole('button', { name: 'Export 0 Days as PDF' }).waitFor();
  assert.equal(await several.getByRole('button', { name: 'Export 0 Days as PDF' }).isDisabled(), true);
  await several.getByRole('button', { name: 'Select All' }).click();
  await shootBoth(page, 'export-days-dialog', { fullPage: false });
  const downloadAll = page.waitForEvent('download');
  await several.getByRole('button', { name: 'Export 3 Days as PDF' }).click();
  // The pressed button says how far the export is, and the end is announced.
  await several.getByRole('button', { name: /^Exporting day [1-3] of 3\.\.\.$/ }).waitFor();
  const all = await downloadAll;
  await page.getByText(`Exported: ${artist.name} - Juniper Tour - Day Sheets.pdf`).waitFor();
  if (SCREENSHOT) await all.saveAs(`${SCREENSHOT}/export-days.pdf`);
  assert.equal(all.suggestedFilename(), `${artist.name} - Juniper Tour - Day Sheets.pdf`);
  const allPdf = await readFile(await all.path(), 'latin1');
  assert.equal((allPdf.match(/\/Type \/Page\b/g) ?? []).length, 3);
});
