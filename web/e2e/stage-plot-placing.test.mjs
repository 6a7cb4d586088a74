// The stage plot in Chromium against the built front end and the running local backend: every new item is
// centred on the canvas; "Save Stage Plot" says "Stage plot saved" once the backend
// holds the drawing, and a save the backend refuses says so instead (as a toast, like every refused write on the
// rider page); the rider page has its own way back.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, eventually, insertAsService, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';

const shared = useSite();
const PASSWORD = 'plot-pass-1';

test('a stage plot: new items centred, a confirmed save and a refused one', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('plot-owner');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Pia Plot' });
  const artist = { id: randomUUID(), name: `Plot Band ${randomUUID().slice(0, 8)}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  const pack = randomUUID();
  await insertAsService(backend, 'rider_packs', {
    id: pack, artist_id: artist.id, artist_name: artist.name, title: `${artist.name} Technical Rider`, type: 'combined', version: '1.0', is_artist_default: true, notes: '',
  });

  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1360, height: 900 });
  await signIn(page, shared.site.url, email, PASSWORD);
  await moveWithinApp(page, '/riders');
  await page.getByRole('button', { name: new RegExp(artist.name) }).click();
  await page.getByRole('heading', { name: `${artist.name} - Rider` }).waitFor();
  // The desktop program has no browser Back: the rider page offers its own way back to the artist picker.
  assert.equal(await page.getByRole('link', { name: 'Back to Riders' }).getAttribute('href'), '/riders');
  await page.getByRole('tab', { name: 'Stage Plot' }).click();

  // Three squares and two circles, each added in the centre of the canvas.
  for (const shape of ['Square', 'Square', 'Circle', 'Square', 'Circle']) await page.getByRole('button', { name: shape, exact: true }).click();
  await page.getByRole('button', { name: 'Save Stage Plot' }).click();
  await page.getByText('Stage plot saved').waitFor();
  const [plot] = await eventually(backend, `rider_stage_plots?rider_pack_id=eq.${pack}&select=canvas_json`, (rows) => rows[0]?.canvas_json?.objects?.length === 5);
  const objects = plot.canvas_json.objects;
  assert.deepEqual(objects.map((o) => [o.x, o.y, o.width, o.height]), Array(5).fill([360, 210, 80, 80]), 'every new item sits in the middle');
  await shootBoth(page, 'stage-plot-placed');

  // The backend refuses the next save: the page says so, and says nothing of success.
  await page.route(/\/rest\/v1\/rider_stage_plots/, (route) =>
    ['PATCH', 'POST'].includes(route.request().method())
      ? route.fulfill({ status: 403, contentType: 'application/json', body: JSON.stringify({ message: 'permission denied for table rider_stage_plots', code: '42501' }) })
      : route.continue(),
  );
  await page.getByRole('button', { name: 'Circle', exact: true }).click();
  const before = await page.getByText('Stage plot saved').count();
  await page.getByRole('button', { name: 'Save Stage Plot' }).click();
  await page.getByText(/^Could not save the stage plot: .*permission denied/).waitFor();
  assert.equal(await page.getByText('Stage plot saved').count(), before);
  const [kept] = await eventually(backend, `rider_stage_plots?rider_pack_id=eq.${pack}&select=canvas_json`, (rows) => rows.length === 1);
  assert.equal(kept.canvas_json.objects.length, 5);

  // A refused write elsewhere on the rider page is told the same way: a toast, never a blocking alert.
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  await page.route(/\/rest\/v1\/rider_custom_sections/, (route) =>
    route.request().method() === 'POST'
      ? route.fulfill({ status: 403, contentType: 'application/json', body: JSON.stringify({ message: 'permission denied for table rider_custom_sections', code: '42501' }) })
      : route.continue(),
  );
  await page.getByRole('button', { name: 'Add header' }).click();
  await page.getByText('Add section failed').waitFor();
  assert.deepEqual(dialogs, []);
  await shootBoth(page, 'rider-refused-section', { fullPage: false });

  await page.getByRole('link', { name: 'Back to Riders' }).click();
  await page.getByText('Select an artist to manage their technical rider').waitFor();
});
