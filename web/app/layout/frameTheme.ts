// The frame's theme: the root class "light-mode" and the page background behind every signed-in page.
import { applyThemeClass } from '../theme/theme';

export const PAGE_GRADIENT = {
  dark: 'linear-gradient(135deg, #0f172a 0%, #1e293b 50%, rgba(88, 28, 135, 0.15) 100%)',
  light: 'linear-gradient(135deg, #f1f5f9 0%, #f8fafc 50%, #faf5ff 100%)',
} as const;

/**
 * The page background is the root element's: it paints the whole canvas, however long the page (a body's
 * background fixed to the window covered the first screen only, in a long page's capture and on the desktop).
 */
function setPageBackground(background: string): void {
  document.documentElement.style.background = background;
  document.documentElement.style.minHeight = '100%';
  document.body.style.background = 'transparent';
}

/** Applied when the frame learns the theme at start (plain colour until the first switch). */
export function applyFrameTheme(lightMode: boolean): void {
  applyThemeClass(lightMode);
  setPageBackground(lightMode ? '#F5F6F8' : '#0a0a0f');
}

/** Applied after a switch or a `themeChange`: the gradient of the theme over the whole page. */
export function applyFrameGradient(lightMode: boolean): void {
  applyThemeClass(lightMode);
  setPageBackground((lightMode ? PAGE_GRADIENT.light : PAGE_GRADIENT.dark) + ', ' + (lightMode ? '#F5F6F8' : '#0a0a0f'));
}
