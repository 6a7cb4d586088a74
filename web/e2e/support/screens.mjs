// Screenshots of a page in both themes, for looking at what a walk drew.
const SCREENSHOT = process.env.TOURVANE_SCREENSHOT_DIR;

/**
 * Screenshots `name`-dark.png and `name`-light.png into TOURVANE_SCREENSHOT_DIR (nothing without it), switching
 * the theme as the frame's theme button does (the button itself may sit under an open dialog's overlay), then back
 * to dark.
 */
export async function shootBoth(page, name) {
  if (!SCREENSHOT) return;
  const setLightMode = (light) =>
    page.evaluate(`localStorage.setItem('light_mode', '${light}');
      document.documentElement.classList.toggle('light-mode', ${light});
      window.dispatchEvent(new CustomEvent('themeChange', { detail: { lightMode: ${light} } }));`);
  await setLightMode(false);
  await page.screenshot({ path: `${SCREENSHOT}/${name}-dark.png`, fullPage: true });
  await setLightMode(true);
  await page.screenshot({ path: `${SCREENSHOT}/${name}-light.png`, fullPage: true });
  await setLightMode(false);
}
