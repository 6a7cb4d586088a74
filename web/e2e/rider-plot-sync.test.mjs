// "Sync from plot" in Chromium against the built front end and the running local backend: the twelve channels a
// saved stage plot suggests (a drum kit and a stereo DI) reach the backend in one request for their table.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';

const shared = useSite({ withBrowser: false });
const PASSWORD = 'plot-sync-pass-1';

const icon = (iconId, x) => ({ id: `icon_${Date.now()}_${randomUUID().replace(/-/g, '').slice(0, 9)}`, type: 'svg_icon', iconId, x, y: 200, width: 80, height: 80 });

test('"Sync from plot" sends its twelve new channels in one request', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('plot-sync');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Pat Plot' });
  const suffix = randomUUID().slice(0, 8);
  const artist = { id: randomUUID(), name: `Plot Owls ${suffix}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  const pack = randomUUID();
  await insertAsService(backend, 'rider_packs', {
    id: pack, artist_id: artist.id, artist_name: artist.name, title: `${artist.name} Technical Rider`, type: 'combined', version: '1.0',
    is_artist_default: true, notes: '',
  });
  await insertAsService(backend, 'rider_stage_plots', { id: randomUUID(), rider_pack_id: pack, canvas_json: { objects: [icon('drumkit-1', 160), icon('stereo-di-box', 360)] } });

  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await watchedPage(t, browser.context);
  await page.setViewportSize({ width: 1360, height: 900 });
  await signIn(page, shared.site.url, email, PASSWORD);
  await moveWithinApp(page, `/rider-detail?artist_id=${artist.id}&artistName=${encodeURIComponent(artist.name)}`);
  await page.getByRole('heading', { name: `${artist.name} - Rider` }).waitFor();
  await page.getByRole('tab', { name: 'Channel List' }).click();

  // Every write the page sends to the channels' table from here on.
  const writes = [];
  page.on('request', (request) => {
    if (request.method() !== 'GET' && new URL(request.url()).pathname.endsWith('/rest/v1/rider_channels')) writes.push(request.method());
  });
  await page.getByRole('button', { name: 'Sync from plot' }).click();
  await page.getByRole('button', { name: 'Add 12' }).click();
  const channels = await eventually(backend, `rider_channels?rider_pack_id=eq.${pack}&select=channel_number,source_name&order=channel_number`, (rows) => rows.length === 12);
  assert.deepEqual(channels.map((c) => c.source_name), ['Kick In', 'Kick Out', 'Snare Top', 'Snare Bottom', 'Hats', 'Tom 1', 'Tom 2', 'Tom 3', 'OH L', 'OH R', 'DI L', 'DI R']);
  await page.getByText('DI R', { exact: true }).waitFor();
  assert.deepEqual(writes, ['POST']);
});
