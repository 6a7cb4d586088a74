// Helpers of the walks that check what the page wrote: rows read as the service, read again until the
// store has sent them, and screenshots of a page in dark (the default) and light mode.
import assert from 'node:assert/strict';

const serviceHeaders = (backend) => ({ apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` });

export async function serviceRows(backend, path) {
  const response = await fetch(`${backend.BACKEND_URL}/rest/v1/${path}`, { headers: serviceHeaders(backend) });
  assert.equal(response.status, 200, `reading ${path}`);
  return response.json();
}

/** Rows of `path` once `ready` accepts them (the store sends writes shortly after the page makes them). */
export async function eventually(backend, path, ready) {
  let rows = [];
  for (let attempt = 0; attempt < 150; attempt++) {
    rows = await serviceRows(backend, path);
    if (ready(rows)) return rows;
    await new Promise((done) => setTimeout(done, 100));
  }
  return rows;
}

/** Screenshots in dark (the default) and light mode into TOURVANE_SCREENSHOT_DIR, switched as the frame's theme button does. */
export async function shots(page, name) {
  const directory = process.env.TOURVANE_SCREENSHOT_DIR;
  if (!directory) return;
  await page.evaluate('window.scrollTo(0, 0)');
  const setLightMode = (light) => page.evaluate(`localStorage.setItem('light_mode', '${light}');
    document.documentElement.classList.toggle('light-mode', ${light});
    window.dispatchEvent(new CustomEvent('themeChange', { detail: { lightMode: ${light} } }));`);
  await page.screenshot({ path: `${directory}/${name}-dark.png`, fullPage: true });
  await setLightMode(true);
  await page.screenshot({ path: `${directory}/${name}-light.png`, fullPage: true });
  await setLightMode(false);
}
