// The riders pages in Chromium against the built front end and the running local backend: a user
// without any grant meets the lock; an owner creates a rider, adds channels, draws and saves a stage
// plot, generates channels from it, removes an icon with its channels, saves a template and applies it
// to another artist's rider, and exports the PDF.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, serviceRows, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';

const shared = useSite({ withBrowser: false });
const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;
const PASSWORD = 'riders-pass-1';

async function signedIn(t, browser, email) {
  const page = await watchedPage(t, browser.context);
  await page.setViewportSize({ width: 1360, height: 900 });
  await signIn(page, shared.site.url, email, PASSWORD);
  return page;
}

/** Adds a library icon from the palette: its category unfolded, the icon chosen. */
async function addIcon(page, category, label) {
  const palette = page.getByRole('complementary', { name: 'Icon palette' });
  await palette.getByRole('button', { name: new RegExp('^' + category) }).click();
  await palette.getByRole('button', { name: label, exact: true }).click();
}

test('a user without any grant meets the lock', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('riders-locked');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Nobody Here' });
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await signedIn(t, browser, email);
  await moveWithinApp(page, '/riders');
  await page.getByText('Riders Module Locked').waitFor();
  assert.equal(await page.getByText('Select an artist to manage their technical rider').count(), 0);
});

test('a rider: channels, a stage plot, channels from the plot, a template and the PDF', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('riders-owner');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Rita Rider' });
  const suffix = randomUUID().slice(0, 8);
  const artist = { id: randomUUID(), name: `Brass Owls ${suffix}`, owner_email: email };
  const other = { id: randomUUID(), name: `Quiet Foxes ${suffix}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artists', other);
  const otherPack = randomUUID();
  await insertAsService(backend, 'rider_packs', {
    id: otherPack, artist_id: other.id, artist_name: other.name, title: `${other.name} Technical Rider`, type: 'combined', version: '1.0',
    is_artist_default: true, tm_contact: 'Bea / 0777', notes: '',
  });
  await insertAsService(backend, 'rider_channels', { id: randomUUID(), rider_pack_id: otherPack, channel_number: 1, source_name: 'Old Vox' });
  const tourId = randomUUID();
  await insertAsService(backend, 'tours', { id: tourId, name: `Owls Spring ${suffix}`, artist_id: artist.id, artist_name: artist.name, status: 'active' });

  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await signedIn(t, browser, email);
  await moveWithinApp(page, '/riders');
  await page.getByText('Select an artist to manage their technical rider').waitFor();
  await shootBoth(page, 'riders');
  await page.getByRole('button', { name: new RegExp(artist.name) }).click();
  await page.getByText('No Rider Created Yet').waitFor();
  await page.getByRole('button', { name: 'Create Rider' }).click();
  await page.getByRole('heading', { name: `${artist.name} - Rider` }).waitFor();
  const [pack] = await eventually(backend, `rider_packs?artist_id=eq.${artist.id}&select=id,title,is_artist_default`, (rows) => rows.length === 1);
  assert.deepEqual({ title: pack.title, is_artist_default: pack.is_artist_default }, { title: `${artist.name} Technical Rider`, is_artist_default: true });

  // "Link to Tours": the rider linked to the artist's tour is listed under "Linked Tours" and kept for the tour.
  await page.getByLabel('Add to Tour').selectOption({ label: `Owls Spring ${suffix}` });
  await page.getByRole('button', { name: 'Link to Tour', exact: true }).click();
  await page.getByRole('heading', { name: 'Linked Tours' }).waitFor();
  const linked = await eventually(backend, `rider_packs?tour_id=eq.${tourId}&select=id,artist_id`, (rows) => rows.length === 1);
  assert.deepEqual(linked.map((row) => row.artist_id), [artist.id]);

  // Ten channels at once.
  await page.getByRole('tab', { name: 'Channel List' }).click();
  await page.getByRole('button', { name: 'Add Multiple' }).click();
  await page.getByLabel('Number of channels to add').fill('10');
  await page.getByText('Will create channels 1 through 10').waitFor();
  await page.getByRole('button', { name: 'Add 10 Channels' }).click();
  await eventually(backend, `rider_channels?rider_pack_id=eq.${pack.id}&select=id`, (rows) => rows.length === 10);
  await page.getByRole('button', { name: 'Edit Source' }).first().click();
  await page.getByRole('textbox', { name: 'Source' }).fill('Lead Vox');
  await page.getByRole('textbox', { name: 'Source' }).press('Enter');
  await eventually(backend, `rider_channels?rider_pack_id=eq.${pack.id}&channel_number=eq.1&select=source_name`, (rows) => rows[0]?.source_name === 'Lead Vox');

  // Typing is kept on every way of leaving a cell: Tab opens the next cell, Shift+Tab the one before, and a
  // click elsewhere closes the cell; each keeps what was typed.
  const second = page.getByRole('table', { name: 'Channels' }).getByRole('row').nth(2);
  await second.getByRole('button', { name: 'Edit Source' }).click();
  await page.keyboard.type('Bass DI');
  await page.keyboard.press('Tab');
  await second.getByRole('textbox', { name: 'Mic/DI' }).waitFor();
  await page.keyboard.type('Radial J48');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await second.getByRole('textbox', { name: 'Source' }).inputValue(), 'Bass DI');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await second.getByRole('textbox', { name: 'Insert' }).waitFor();
  await page.keyboard.type('Comp');
  await page.getByRole('heading', { name: 'Channel List' }).click();
  await second.getByRole('button', { name: 'Edit Insert' }).filter({ hasText: 'Comp' }).waitFor();
  const [kept] = await eventually(backend, `rider_channels?rider_pack_id=eq.${pack.id}&channel_number=eq.2&select=source_name,mic_di,insert`,
    (rows) => rows[0]?.source_name === 'Bass DI' && rows[0]?.mic_di === 'Radial J48' && rows[0]?.insert === 'Comp');
  assert.deepEqual([kept?.source_name, kept?.mic_di, kept?.insert], ['Bass DI', 'Radial J48', 'Comp']);

  // A drum kit moved aside and a stereo DI in the middle.
  await page.getByRole('tab', { name: 'Stage Plot' }).click();
  await addIcon(page, 'Drums', 'Drumkit 1');
  for (let i = 0; i < 20; i++) await page.keyboard.press('Shift+ArrowLeft');
  await addIcon(page, 'Mics & Di', 'Stereo DI box');
  await page.getByRole('button', { name: 'Save Stage Plot' }).click();
  const [plot] = await eventually(backend, `rider_stage_plots?rider_pack_id=eq.${pack.id}&select=canvas_json`, (rows) => rows[0]?.canvas_json?.objects?.length === 2);
  const [kit, di] = plot.canvas_json.objects;
  assert.deepEqual([kit.iconId, kit.x, di.iconId, di.width, di.x], ['drumkit-1', 160, 'stereo-di-box', 80, 360]);
  assert.match(kit.id, /^icon_\d+_[0-9a-z]{9}$/);
  await shootBoth(page, 'rider-stage-plot');
  // "Export PNG" saves the drawn plot as a picture.
  const saving = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Export PNG' }).click();
  const picture = await saving;
  assert.equal(picture.suggestedFilename(), 'stage-plot.png');
  assert.deepEqual([...(await readFile(await picture.path())).subarray(1, 4)], [0x50, 0x4e, 0x47]);

  // Channels from the plot: 11 to 22, each linked to its icon; afterwards nothing more is offered.
  await page.getByRole('tab', { name: 'Channel List' }).click();
  await page.getByRole('button', { name: 'Sync from plot' }).click();
  await page.getByRole('button', { name: 'Add 12' }).click();
  const channels = await eventually(backend, `rider_channels?rider_pack_id=eq.${pack.id}&select=channel_number,source_name,linked_plot_object_id&order=channel_number`, (rows) => rows.length === 22);
  assert.deepEqual(channels.slice(10).map((c) => c.source_name), ['Kick In', 'Kick Out', 'Snare Top', 'Snare Bottom', 'Hats', 'Tom 1', 'Tom 2', 'Tom 3', 'OH L', 'OH R', 'DI L', 'DI R']);
  assert.deepEqual(channels.slice(10).map((c) => c.channel_number), Array.from({ length: 12 }, (_, i) => 11 + i));
  assert.deepEqual([...new Set(channels.slice(10).map((c) => c.linked_plot_object_id))], [kit.id, di.id]);
  await page.getByText('DI R', { exact: true }).waitFor();
  await shootBoth(page, 'rider-channels');
  await page.getByRole('button', { name: 'Sync from plot' }).click();
  await page.getByText('Every icon on the plot either already has linked channels, or doesn\'t produce audio.').waitFor();
  await page.getByRole('button', { name: 'Cancel' }).click();

  // Removing the stereo DI asks about its two channels, and removes exactly those.
  await page.getByRole('tab', { name: 'Stage Plot' }).click();
  const canvas = page.getByLabel('Stage plot canvas');
  const box = await canvas.boundingBox();
  await canvas.click({ position: { x: (400 / 800) * box.width, y: (250 / 500) * box.height } });
  await page.keyboard.press('Delete');
  await page.getByRole('button', { name: 'Save Stage Plot' }).click();
  const question = page.getByRole('alertdialog').or(page.getByRole('dialog'));
  await question.getByText('You removed 1 icon that has 2 linked channels (DI L, DI R). Also remove the linked channels?').waitFor();
  await question.getByRole('button', { name: 'Remove channels' }).click();
  const left = await eventually(backend, `rider_channels?rider_pack_id=eq.${pack.id}&select=source_name`, (rows) => rows.length === 20);
  assert.equal(left.filter((c) => (c.source_name ?? '').startsWith('DI ')).length, 0);

  // A template of this pack, applied to the other artist's rider, keeps that rider's contacts.
  await page.getByRole('button', { name: 'Templates' }).click();
  await page.getByRole('menuitem', { name: 'Save current as template…' }).click();
  await page.getByLabel('Name').fill(`Owls band ${suffix}`);
  await page.getByRole('button', { name: 'Save template' }).click();
  await page.getByText(`Template "Owls band ${suffix}" saved`).waitFor();
  await moveWithinApp(page, `/rider-detail?artist_id=${other.id}&artistName=${encodeURIComponent(other.name)}`);
  await page.getByRole('heading', { name: `${other.name} - Rider` }).waitFor();
  await page.getByRole('button', { name: 'Templates' }).click();
  await page.getByRole('menuitem', { name: new RegExp(`Owls band ${suffix}`) }).click();
  await question.getByRole('button', { name: 'Apply template' }).click();
  await page.getByText(`Applied template "Owls band ${suffix}"`).waitFor();
  const applied = await eventually(backend, `rider_channels?rider_pack_id=eq.${otherPack}&select=source_name`, (rows) => rows.length === 20);
  assert.ok(applied.some((c) => c.source_name === 'Lead Vox') && !applied.some((c) => c.source_name === 'Old Vox'));
  const [otherAfter] = await serviceRows(backend, `rider_packs?id=eq.${otherPack}&select=tm_contact`);
  assert.equal(otherAfter.tm_contact, 'Bea / 0777');

  // The other tabs: a backline item, the hospitality editors, attachments and a section of one's own.
  await page.getByRole('tab', { name: 'Party' }).click();
  await page.getByText('Everyone travelling with the tour. Renders on page 1 of the exported PDF.').waitFor();
  await page.getByRole('tab', { name: 'Backline' }).click();
  await page.getByRole('button', { name: 'Add Item' }).click();
  await page.getByRole('textbox', { name: 'Item' }).fill('Kick pedal');
  await page.getByRole('button', { name: 'Add Item' }).last().click();
  await eventually(backend, `rider_backline?rider_pack_id=eq.${otherPack}&select=item,qty,provided_by`, (rows) => rows.some((r) => r.item === 'Kick pedal'));
  await page.getByText('1x Kick pedal').waitFor();
  await page.getByRole('tab', { name: 'Hospitality' }).click();
  await page.getByText('Hospitality & Catering').waitFor();
  await shootBoth(page, 'rider-hospitality');
  await page.getByRole('tab', { name: 'Attachments' }).click();
  await page.getByText('Drag & drop files here').waitFor();
  await page.getByRole('button', { name: 'Add header' }).click();
  await page.getByRole('tab', { name: 'New section' }).waitFor();
  await eventually(backend, `rider_custom_sections?rider_pack_id=eq.${otherPack}&select=title`, (rows) => rows.length === 1);

  // The PDF, previewed and downloaded.
  await page.getByRole('tab', { name: 'Overview' }).click();
  await page.getByLabel('FOH Engineer').fill('Finn / 0123');
  await page.getByLabel('Tour Manager').click();
  await eventually(backend, `rider_packs?id=eq.${otherPack}&select=foh_contact`, (rows) => rows[0]?.foh_contact === 'Finn / 0123');
  await shootBoth(page, 'rider-overview');
  const preview = page.getByRole('dialog', { name: 'Preview & export' });
  for (const theme of ['dark', 'light']) {
    if (theme === 'light') await page.getByTitle('Switch to Light Mode').click();
    await page.getByRole('button', { name: 'Export PDF' }).click();
    await preview.locator('canvas').first().waitFor();
    if (SCREENSHOT) await page.screenshot({ path: `${SCREENSHOT}/rider-pdf-preview-${theme}.png` });
    if (theme === 'dark') await preview.getByRole('button', { name: 'Cancel' }).click();
  }
  const [download] = await Promise.all([page.waitForEvent('download'), preview.getByRole('button', { name: 'Download' }).click()]);
  assert.equal(download.suggestedFilename(), `${other.name}_Rider.pdf`);
});
