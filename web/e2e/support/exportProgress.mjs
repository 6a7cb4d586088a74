// An export watched while it runs. The PDF fonts (every PDF the app makes fetches them) are held back until the
// page has said what the export is doing, so the check cannot miss a quick export; then they go through.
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
  try {
    const started = start();
    await page.locator('[data-export-progress]').filter({ hasText: progress }).waitFor();
    if (button) await page.getByRole('button', { name: button }).waitFor();
    if (shot) await shootBoth(page, shot, { fullPage: false });
    release();
    return await started;
  } finally {
    release();
    await page.unroute('**/*.ttf', hold);
  }
}

/** The outcome every saved export shows: "Exported: " and the file's name. */
export async function exportedShown(page, fileName) {
  await page.locator('[data-export-toast]').filter({ hasText: `Exported: ${fileName}` }).waitFor();
}
