// Rendering printed day sheets into a PDF: each day's document is written into one invisible frame 794 px
// wide (sandboxed: it runs no script and cannot reach this window), rasterised at scale 2 and laid onto A4
// pages; the frame is removed afterwards.
import html2canvas from 'html2canvas';
import { jsPDF } from 'jspdf';
import { resolveStorageImage } from '../../documents/storedFiles/resolveStorageImage';
import { FOOTER_LINK_ID } from './buildDaySheetHtml';
import { FRAME_WIDTH_PX, IMAGE_WIDTH_MM, PAGE_MARGIN_MM, pageOffsets, placeOnPage } from './pdfPages';

export function newDaySheetPdf(): jsPDF {
  return new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' });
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

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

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
  frame.setAttribute('sandbox', 'allow-same-origin');
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  frame.style.cssText = `position:fixed;left:-10000px;top:0;width:${FRAME_WIDTH_PX}px;height:10px;border:0;`;
  const loaded = new Promise<void>((resolve) => frame.addEventListener('load', () => resolve(), { once: true }));
  frame.srcdoc = html;
  document.body.append(frame);
  await loaded;
  return frame;
}

export interface RenderedDay {
  pages: number;
}

/**
 * Draws one day's document onto `pdf`, starting on the current page; with `footerLink` the footer's link to
 * the product site is placed where it lands.
 */
export async function renderDaySheetInto(pdf: jsPDF, html: string, footerLink: string | null): Promise<RenderedDay> {
  const frame = await openFrame(html);
  try {
    const inner = frame.contentDocument;
    if (!inner?.body) throw new Error('The day sheet could not be laid out');
    await nextFrame();
    const height = Math.max(inner.documentElement.scrollHeight, inner.body.scrollHeight);
    frame.style.height = height + 'px';
    await imagesLoaded(inner);
    const canvas = await html2canvas(inner.body, { scale: 2, backgroundColor: '#ffffff', width: FRAME_WIDTH_PX, height, windowWidth: FRAME_WIDTH_PX, windowHeight: height, logging: false });
    const image = canvas.toDataURL('image/png');
    const imageHeight = (canvas.height * IMAGE_WIDTH_MM) / canvas.width;
    const offsets = pageOffsets(imageHeight);
    const firstPage = pdf.getNumberOfPages();
    offsets.forEach((y, index) => {
      if (index > 0) pdf.addPage();
      pdf.addImage(image, 'PNG', PAGE_MARGIN_MM, y, IMAGE_WIDTH_MM, imageHeight);
    });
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
    frame.remove();
  }
}
