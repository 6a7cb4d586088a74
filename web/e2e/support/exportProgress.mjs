// An export watched while it runs. The PDF fonts (every PDF the app makes fetches them the first time) are held
// back until the page has said what the export is doing; a page that has its fonts already may finish at once, so
// what the page showed is also recorded as it changes, and the check cannot miss a quick export.
/* global window, document, MutationObserver -- the evaluated callbacks run inside the page */
import { shootBoth } from './screens.mjs';

/**
 * Calls `start` (a click, or a click with the download it causes) with the fonts held; waits until the progress
 * notice says `progress` and, when given, a button is named `button` (the pressed one, saying the same or its own
 * busy text); then lets the export go on and answers what `start` answered. `shot` names screenshots of the
 * window while the export runs.
 */
export async function watchedExport(page, start, { progress, button, shot }) {
  let release;
  const released = new Promise((resolve) => {
    release = resolve;
  });
  const hold = async (route) => {
    await released;
    await route.continue();
  };
  await page.route('**/*.ttf', hold);
  await recordShown(page, progress, button);
  try {
    const started = start();
    await page.waitForFunction(() => window.__exportShown.progress && window.__exportShown.button, null, { timeout: 90_000 });
    const running = await page.locator('[data-export-progress]').filter({ hasText: progress }).isVisible();
    if (shot && running) await shootBoth(page, shot, { fullPage: false });
    release();
    return await started;
  } finally {
    release();
    await page.unroute('**/*.ttf', hold);
  }
}

/**
 * Records in the page whether the progress notice said `progress` and, at the same time, a button was named
 * `button` (a text found in it without case, or a pattern), however briefly.
 */
async function recordShown(page, progress, button) {
  const pattern = button instanceof RegExp ? { source: button.source, flags: button.flags } : null;
  await page.evaluate(([progressText, buttonText, buttonPattern]) => {
    const shown = { progress: false, button: buttonText === null && buttonPattern === null };
    window.__exportShown = shown;
    const named = (element) => {
      const name = (element.getAttribute('aria-label') ?? element.textContent ?? '').trim();
      if (buttonPattern) return new RegExp(buttonPattern.source, buttonPattern.flags).test(name);
      return name.toLowerCase().includes(buttonText.toLowerCase());
    };
    const look = () => {
      const saying = [...document.querySelectorAll('[data-export-progress]')].some((element) => element.textContent.includes(progressText));
      if (!saying) return;
      shown.progress = true;
      if (!shown.button && [...document.querySelectorAll('button, [role="button"]')].some(named)) shown.button = true;
    };
    new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
    look();
  }, [progress, pattern ? null : (button ?? null), pattern]);
}

/** The outcome every saved export shows: "Exported: " and the file's name. */
export async function exportedShown(page, fileName) {
  await page.locator('[data-export-toast]').filter({ hasText: `Exported: ${fileName}` }).waitFor();
}
