// How a rendered day sheet is laid onto A4 pages: the picture is drawn 198 mm wide at the 6 mm margin and, while
// part of it remains, drawn again on a new page shifted up by what the pages before showed.
export const PAGE_MARGIN_MM = 6;
export const IMAGE_WIDTH_MM = 198;
export const PAGE_CONTENT_MM = 285;
export const FRAME_WIDTH_PX = 794;

/** The y positions (mm) the picture is drawn at, one per page. */
export function pageOffsets(imageHeightMm: number): number[] {
  const offsets = [PAGE_MARGIN_MM];
  let remaining = imageHeightMm - PAGE_CONTENT_MM;
  while (remaining > 0) {
    offsets.push(PAGE_MARGIN_MM - (imageHeightMm - remaining));
    remaining -= PAGE_CONTENT_MM;
  }
  return offsets;
}

/** Where an element at `top`/`left` (px in the frame) lands: page from 1, position in mm. */
export function placeOnPage(leftPx: number, topPx: number): { page: number; x: number; y: number } {
  const scale = IMAGE_WIDTH_MM / FRAME_WIDTH_PX;
  const top = topPx * scale;
  return { page: Math.floor(top / PAGE_CONTENT_MM) + 1, x: PAGE_MARGIN_MM + leftPx * scale, y: PAGE_MARGIN_MM + (top % PAGE_CONTENT_MM) };
}
