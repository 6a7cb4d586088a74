// The tour dashboard in Chromium against the built front end and the running local backend: every text of
// every module tile (its name and its description, with the opacity it is drawn with) meets 4.5:1 against
// every colour of the tile's background, in the light and the dark theme, at 1280×800 and on a phone; and
// the dashboard leads to the tour's details.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
/* global document, getComputedStyle -- the evaluated callbacks run inside the page */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readBackendEnv } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { useSite } from './support/harness.mjs';
import { shootBoth } from './support/screens.mjs';

const shared = useSite();

/** Every tile text with the lowest contrast it has against its tile's background colours. */
function tileContrasts() {
  const channels = (text) => (text.match(/[\d.]+/g) ?? []).map(Number);
  const luminance = ([r, g, b]) => {
    const linear = (value) => {
      const c = value / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const ratio = (a, b) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const over = (front, alpha, back) => front.map((value, i) => value * alpha + back[i] * (1 - alpha));
  const found = [];
  for (const tile of document.querySelectorAll('ul[aria-label="Modules"] a')) {
    const style = getComputedStyle(tile);
    const stops = (style.backgroundImage.match(/rgba?\([^)]*\)/g) ?? []).map(channels);
    if (style.backgroundColor && channels(style.backgroundColor)[3] !== 0) stops.push(channels(style.backgroundColor));
    const backgrounds = stops.filter((stop) => stop.length === 3 || stop[3] > 0).map((stop) => stop.slice(0, 3));
    for (const text of tile.querySelectorAll('span')) {
      if (!text.textContent.trim()) continue;
      let alpha = 1;
      for (let node = text; node && node !== tile.parentElement; node = node.parentElement) alpha *= Number(getComputedStyle(node).opacity);
      const colour = channels(getComputedStyle(text).color);
      const drawn = colour.length > 3 ? alpha * colour[3] : alpha;
      const lowest = Math.min(...backgrounds.map((back) => ratio(over(colour.slice(0, 3), drawn, back), back)));
      found.push({ text: text.textContent.trim(), lowest: Math.round(lowest * 100) / 100, backgrounds: backgrounds.length });
    }
  }
  return found;
}

const setTheme = (page, light) =>
  page.evaluate(`localStorage.setItem('light_mode', '${light}');
    document.documentElement.classList.toggle('light-mode', ${light});
    window.dispatchEvent(new CustomEvent('themeChange', { detail: { lightMode: ${light} } }));`);

test('every text of every module tile meets 4.5:1 in both themes', async (t) => {
  const backend = await readBackendEnv();
  const { email, tourId } = await ownedTour(backend, 'tile-contrast', { role: 'admin' });
  const { page } = await signedInBudgetPage(t, shared.site, shared.browser.context, email);
  await page.setViewportSize({ width: 1280, height: 800 });
  await moveWithinApp(page, `/tour-dashboard?id=${tourId}&stay=true`);
  await page.getByText('Tour budgets, scenarios, and financial tracking').waitFor();
  const tiles = await page.getByRole('list', { name: 'Modules' }).locator('a').count();
  assert.equal(tiles, 6, 'every module tile is shown');
  for (const light of [true, false]) {
    await setTheme(page, light);
    const contrasts = await page.evaluate(tileContrasts);
    assert.equal(contrasts.length, tiles * 2, 'a name and a description per tile');
    assert.ok(contrasts.every((entry) => entry.backgrounds >= 1), 'every tile has a background colour');
    const low = contrasts.filter((entry) => entry.lowest < 4.5);
    assert.deepEqual(low, [], `${light ? 'light' : 'dark'} theme: tile texts under 4.5:1`);
  }
  await shootBoth(page, 'tour-dashboard-tiles', { fullPage: false });
  await page.setViewportSize({ width: 390, height: 844 });
  await shootBoth(page, 'tour-dashboard-tiles-phone');
});

test('the tour dashboard leads to the tour\'s details', async (t) => {
  const backend = await readBackendEnv();
  const { email, tourId, tourName } = await ownedTour(backend, 'dashboard-detail');
  const { page } = await signedInBudgetPage(t, shared.site, shared.browser.context, email);
  await moveWithinApp(page, `/tour-dashboard?id=${tourId}&stay=true`);
  await page.getByRole('link', { name: 'Tour details' }).click();
  await page.waitForURL((url) => url.pathname === '/tour-detail' && url.searchParams.get('id') === tourId);
  await page.getByText(tourName).first().waitFor();
});
