// Page sizing of the preview: every page as wide as the viewer (less a margin), drawn at the screen's
// pixel density but never more than twice it, which keeps long reports within memory.

export const PAGE_SIDE_MARGIN_PX = 16;
export const MAX_PIXEL_RATIO = 2;

export interface PageLayout {
  /** pdf.js scale that makes the page as wide as shown. */
  scale: number;
  /** Canvas pixels per shown pixel. */
  pixelRatio: number;
  /** Size shown on the page, in CSS pixels. */
  width: number;
  height: number;
  /** Size of the canvas bitmap. */
  canvasWidth: number;
  canvasHeight: number;
}

export function pageLayout(containerWidth: number, pageWidth: number, pageHeight: number, devicePixelRatio: number): PageLayout {
  const available = containerWidth - PAGE_SIDE_MARGIN_PX;
  // A viewer not laid out yet (no width) still shows the pages, at their own size.
  const scale = available > 0 && pageWidth > 0 ? available / pageWidth : 1;
  const pixelRatio = Math.min(Math.max(devicePixelRatio || 1, 1), MAX_PIXEL_RATIO);
  const width = pageWidth * scale;
  const height = pageHeight * scale;
  return {
    scale,
    pixelRatio,
    width,
    height,
    canvasWidth: Math.floor(width * pixelRatio),
    canvasHeight: Math.floor(height * pixelRatio),
  };
}
