// Rendering printed day sheets into a PDF: each day's document is written into one invisible frame 794 px
// wide, rasterised at scale 2 and laid onto A4 pages; the frame is removed afterwards.
//
// The frame's document runs no script of its own: a content policy forbidding every script is the first thing
// in its head. The frame's sandbox must still allow scripts: WebKitGTK (the desktop program's web view) calls no
// event listener on a node of a script-less document, not even one this window attached, and the rasteriser
// waits for the load event of the copy it lays out inside the frame, so without scripts it waits for ever.
// Every step can be abandoned through an AbortSignal (the dialogs' Cancel, Escape and close button).
import html2canvas from 'html2canvas';
import { jsPDF } from 'jspdf';
import { embedFonts } from '../../documents/pdf/fontedPdf';
import type { PdfFonts } from '../../documents/pdf/pdfFonts';
import { resolveStorageImage } from '../../backend/storedFiles/resolveStorageImage';
import { FOOTER_LINK_ID } from './buildDaySheetHtml';
import { jpegOf } from './jpegOffThread';
import { FRAME_WIDTH_PX, IMAGE_WIDTH_MM, PAGE_MARGIN_MM, pageOffsets, placeOnPage } from './pdfPages';

/** A new day-sheet document; its searchable text layer is written in the embedded `fonts` (none: no text layer). */
export function newDaySheetPdf(fonts: PdfFonts | null): jsPDF {
  const pdf = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' });
  return fonts ? embedFonts(pdf, fonts) : pdf;
}

/** The logo as an embedded data address, or null: an outside or failed address would taint the canvas. */
export async function embeddedLogo(address: string | null | undefined): Promise<string | null> {
  if (!address) return null;
  try {
    const resolved = await resolveStorageImage(address);
    if (resolved.startsWith('data:image/')) return resolved;
    console.warn('[DaySheetExport] The logo could not be embedded; the header has none');
  } catch (error) {
    console.warn('[DaySheetExport] Logo fetch failed:', error instanceof Error ? error.message : String(error));
  }
  return null;
}

/** The document's own scripts, inline handlers and plug-ins are refused; the parent's listeners still run. */
export const NO_SCRIPT_POLICY = "script-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

/** `html` with the no-script policy as the first element of its head. */
export function withoutScripts(html: string): string {
  const meta = `<meta http-equiv="Content-Security-Policy" content="${NO_SCRIPT_POLICY}">`;
  const head = /<head[^>]*>/i.exec(html);
  if (!head) throw new Error('The day sheet has no head');
  const at = head.index + head[0].length;
  return html.slice(0, at) + meta + html.slice(at);
}

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The export was cancelled', 'AbortError');
}

export function isExportCancelled(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

/** `work`, or a rejection as soon as `signal` is aborted (the work itself is left to finish unseen). */
export function unlessAborted<T>(work: Promise<T>, signal: AbortSignal | undefined): Promise<T> {
  if (!signal) return work;
  if (signal.aborted) return Promise.reject(abortReason(signal));
  return new Promise<T>((resolve, reject) => {
    const stop = () => reject(abortReason(signal));
    signal.addEventListener('abort', stop, { once: true });
    work.then(
      (value) => {
        signal.removeEventListener('abort', stop);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener('abort', stop);
        reject(error);
      },
    );
  });
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
// A turn for the window's other scripts between the export's long steps.
const breathe = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

async function imagesLoaded(document: Document): Promise<void> {
  await Promise.all(
    Array.from(document.images).map((image) =>
      image.complete ? undefined : new Promise<void>((resolve) => {
        image.addEventListener('load', () => resolve(), { once: true });
        image.addEventListener('error', () => resolve(), { once: true });
      }),
    ),
  );
}

async function openFrame(html: string): Promise<HTMLIFrameElement> {
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', 'allow-same-origin allow-scripts');
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  frame.style.cssText = `position:fixed;left:-10000px;top:0;width:${FRAME_WIDTH_PX}px;height:10px;border:0;`;
  const loaded = new Promise<void>((resolve) => frame.addEventListener('load', () => resolve(), { once: true }));
  frame.srcdoc = withoutScripts(html);
  document.body.append(frame);
  await loaded;
  return frame;
}

export interface TextRun {
  text: string;
  left: number;
  top: number;
  height: number;
}

/** Each visible text of the laid-out sheet with where its first line starts (px in the frame). */
function textRuns(inner: Document): TextRun[] {
  const runs: TextRun[] = [];
  const walker = inner.createTreeWalker(inner.body, NodeFilter.SHOW_TEXT);
  const range = inner.createRange();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = (node.textContent ?? '').replace(/\s+/g, ' ').trim();
    if (!text) continue;
    range.selectNodeContents(node);
    const box = range.getClientRects()[0];
    if (box && box.height > 0) runs.push({ text, left: box.left, top: box.top, height: box.height });
  }
  return runs;
}

const POINTS_PER_MM = 72 / 25.4;

/**
 * The sheet's words as invisible text over the picture, so that the PDF can be searched and copied from
 * (and read by tools that extract text); runs go on the page their picture landed on.
 */
export function addTextLayer(pdf: jsPDF, runs: readonly TextRun[], firstPage: number): void {
  const scale = IMAGE_WIDTH_MM / FRAME_WIDTH_PX;
  for (const run of runs) {
    const place = placeOnPage(run.left, run.top);
    pdf.setPage(firstPage + place.page - 1);
    pdf.setFontSize(Math.max(1, run.height * scale * POINTS_PER_MM * 0.8));
    pdf.text(run.text, place.x, place.y, { baseline: 'top', renderingMode: 'invisible' });
  }
}

const SCALE = 2;
const IN_FLIGHT = 2;
/**
 * The parts of the sheet that show anything (a note's own markup inside a section is never one): everything
 * between them is the sheet's white ground. Each is drawn in turns of its own, so that no one turn holds the
 * window for the whole sheet.
 */
const SHEET_PARTS = 'body > .header, body > .columns > div > .block, body > .footer';

/**
 * The laid-out sheet drawn at scale 2 on white, part by part: each part is drawn alone over the whole pixels
 * that hold it and placed where it lies, which gives the same picture as drawing the sheet in one go. Each part
 * starts in a turn of its own and two are drawn at a time: most of a part's drawing is waiting for the
 * rasteriser's copy of the sheet to load, which two parts then do together.
 */
async function drawSheet(inner: Document, height: number, signal: AbortSignal | undefined): Promise<HTMLCanvasElement> {
  const sheet = document.createElement('canvas');
  sheet.width = FRAME_WIDTH_PX * SCALE;
  sheet.height = Math.floor(height * SCALE);
  const context = sheet.getContext('2d');
  if (!context) throw new Error('The day sheet could not be drawn');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, sheet.width, sheet.height);
  const drawings: Promise<void>[] = [];
  for (const part of Array.from(inner.querySelectorAll<HTMLElement>(SHEET_PARTS))) {
    const box = part.getBoundingClientRect();
    const left = Math.floor(box.left);
    const top = Math.floor(box.top);
    const width = Math.ceil(box.right) - left;
    const partHeight = Math.ceil(box.bottom) - top;
    if (width <= 0 || partHeight <= 0) continue;
    // The drawing starts at the part's own corner; the offsets move it to the whole pixel at or before it. The
    // copy the rasteriser lays out leaves the other parts out (it copies and styles far less); the columns keep
    // their widths, which do not depend on what they hold. Parts never overlap, so they land in any order.
    const drawing = html2canvas(part, {
      scale: SCALE,
      backgroundColor: '#ffffff',
      x: left - box.left,
      y: top - box.top,
      width,
      height: partHeight,
      windowWidth: FRAME_WIDTH_PX,
      windowHeight: height,
      logging: false,
      ignoreElements: (node) => node !== part && node.matches(SHEET_PARTS),
    }).then((drawn) => context.drawImage(drawn, left * SCALE, top * SCALE));
    // A part that fails after a cancel is not reported as unhandled; the one answer below reports any failure.
    drawing.catch(() => undefined);
    drawings.push(drawing);
    await unlessAborted(breathe(), signal);
    // More at a time would queue their turns up behind one another.
    if (drawings.length >= IN_FLIGHT) await unlessAborted(drawings[drawings.length - IN_FLIGHT], signal);
  }
  await unlessAborted(Promise.all(drawings), signal);
  return sheet;
}

export interface RenderedDay {
  pages: number;
}

/**
 * Draws one day's document onto `pdf`, starting on the current page; with `footerLink` the footer's link to
 * the product site is placed where it lands.
 */
export async function renderDaySheetInto(
  pdf: jsPDF,
  html: string,
  footerLink: string | null,
  signal?: AbortSignal,
  { textLayer = true }: { textLayer?: boolean } = {},
): Promise<RenderedDay> {
  const opening = openFrame(html);
  let frame: HTMLIFrameElement | undefined;
  try {
    frame = await unlessAborted(opening, signal);
    const inner = frame.contentDocument;
    if (!inner?.body) throw new Error('The day sheet could not be laid out');
    await unlessAborted(nextFrame(), signal);
    const height = Math.max(inner.documentElement.scrollHeight, inner.body.scrollHeight);
    frame.style.height = height + 'px';
    await unlessAborted(imagesLoaded(inner), signal);
    const canvas = await drawSheet(inner, height, signal);
    // JPEG: the PDF takes it as it is (a PNG had to be decoded and compressed again by jsPDF on the page).
    const image = await unlessAborted(jpegOf(canvas, 0.92), signal);
    const imageHeight = (canvas.height * IMAGE_WIDTH_MM) / canvas.width;
    const offsets = pageOffsets(imageHeight);
    const firstPage = pdf.getNumberOfPages();
    const alias = 'day-sheet-' + firstPage;
    await breathe();
    offsets.forEach((y, index) => {
      if (index > 0) pdf.addPage();
      pdf.addImage(image, 'JPEG', PAGE_MARGIN_MM, y, IMAGE_WIDTH_MM, imageHeight, alias);
    });
    await breathe();
    if (textLayer) addTextLayer(pdf, textRuns(inner), firstPage);
    pdf.setPage(firstPage + offsets.length - 1);
    const link = inner.getElementById(FOOTER_LINK_ID);
    if (footerLink && link) {
      const box = link.getBoundingClientRect();
      const place = placeOnPage(box.left, box.top);
      const scale = IMAGE_WIDTH_MM / FRAME_WIDTH_PX;
      pdf.setPage(firstPage + place.page - 1);
      pdf.link(place.x, place.y, box.width * scale, box.height * scale, { url: footerLink });
      pdf.setPage(firstPage + offsets.length - 1);
    }
    return { pages: offsets.length };
  } finally {
    if (frame) frame.remove();
    else void opening.then((late) => late.remove(), () => undefined);
  }
}
