// Screenshots of a page in both themes, for looking at what a walk drew.
import { mkdir } from 'node:fs/promises';
import { decode } from 'fast-png';

const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;

/**
 * Screenshots `name`-dark.png and `name`-light.png into TOURVANE_SCREENSHOT_DIR (nothing without it), switching
 * the theme as the frame's theme button does (the button itself may sit under an open dialog's overlay), then back
 * to dark. Whole pages unless `fullPage` is false.
 */
export async function shootBoth(page, name, { fullPage = true } = {}) {
  if (!SCREENSHOT) return;
  await mkdir(SCREENSHOT, { recursive: true });
  // Colour transitions off, so a busy machine never catches a theme half-way.
  await page.addStyleTag({ content: '*, *::before, *::after { transition: none !important; }' });
  const setLightMode = (light) =>
    page.evaluate(`localStorage.setItem('light_mode', '${light}');
      document.documentElement.classList.toggle('light-mode', ${light});
      window.dispatchEvent(new CustomEvent('themeChange', { detail: { lightMode: ${light} } }));`);
  await setLightMode(false);
  await page.screenshot({ path: `${SCREENSHOT}/${name}-dark.png`, fullPage });
  await setLightMode(true);
  await page.screenshot({ path: `${SCREENSHOT}/${name}-light.png`, fullPage });
  await setLightMode(false);
}

/**
 * Waits until every animation with an end (tiles fading in, say) has ended, so a screenshot shows the page at
 * rest; endless ones (a spinner) are left running.
 */
export async function animationsSettled(page) {
  await page.waitForFunction(() =>
    globalThis.document
      .getAnimations()
      .every((animation) => animation.playState !== 'running' || animation.effect?.getTiming().iterations === Infinity),
  );
}

/**
 * The colours of the page's background at the left edge below the first screen, in a capture of the whole
 * page in the given theme (switched as the frame's theme button does). A flat band gives one colour.
 */
export async function backgroundBelowFirstScreen(page, light) {
  await page.evaluate(`localStorage.setItem('light_mode', '${light}');
    document.documentElement.classList.toggle('light-mode', ${light});
    window.dispatchEvent(new CustomEvent('themeChange', { detail: { lightMode: ${light} } }));`);
  const window = page.viewportSize();
  const shot = decode(await page.screenshot({ fullPage: true }));
  const at = (x, y) => Array.from(shot.data.slice((y * shot.width + x) * shot.channels, (y * shot.width + x) * shot.channels + 3)).join(',');
  const rows = [window.height + 40, Math.floor((window.height + shot.height) / 2), shot.height - 160];
  return { pageHeight: shot.height, windowHeight: window.height, colours: rows.map((y) => at(2, y)) };
}
