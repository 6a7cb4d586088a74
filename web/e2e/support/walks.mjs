// Steps many walks share: signing in through the landing page, screenshots in both themes, and reading
// backend rows as the service until they are there.
import { LandingPage } from '../landing-page.mjs';

export async function signIn(page, siteUrl, email, password) {
  const landing = await new LandingPage(page, siteUrl).open();
  await landing.fill({ email, password });
  await landing.submitButton('Sign In').click();
  await page.getByRole('navigation', { name: 'Main' }).waitFor({ timeout: 15000 });
}

/** Saves `name`-light.png and `name`-dark.png into `directory` (nothing without one). */
export async function shootBothThemes(page, directory, name) {
  if (!directory) return;
  // Colour transitions would otherwise be caught half-way on a busy machine.
  await page.addStyleTag({ content: '*, *::before, *::after { transition: none !important; }' });
  for (const light of [true, false]) {
    // Dispatched on the button itself: an open dialog's overlay covers it from the pointer.
    const toggle = page.getByTitle(light ? 'Switch to Light Mode' : 'Switch to Dark Mode');
    if (await toggle.count()) await toggle.dispatchEvent('click');
    await page.waitForTimeout(300); // the theme's colours settle
    await page.screenshot({ path: `${directory}/${name}-${light ? 'light' : 'dark'}.png` });
  }
}

/** Rows of a REST query read with the service key, again until `ready` holds (about ten seconds at most). */
export async function serviceRowsWhen(backend, query, ready = (list) => list.length > 0) {
  const headers = { apikey: backend.BACKEND_SERVICE_KEY, authorization: `Bearer ${backend.BACKEND_SERVICE_KEY}` };
  let list = [];
  for (let attempt = 0; attempt < 100; attempt++) {
    if (attempt) await new Promise((done) => setTimeout(done, 100));
    list = await (await fetch(`${backend.BACKEND_URL}/rest/v1/${query}`, { headers })).json();
    if (ready(list)) break;
  }
  return list;
}
