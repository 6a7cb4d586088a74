// Images for the rider PDF: rich text rendered off screen (sanitised first), the stage plot drawn on a
// white canvas, and stored pictures fetched with the user's session.
import html2canvas from 'html2canvas';
import { sanitiseRichText } from '../../documents/richtext';
import { resolveStorageImage } from '../../documents/storedFiles';
import { PRINT, drawPlot, greyCopy, loadLibraryImage } from '../plot/drawPlot';
import { CANVAS_HEIGHT, CANVAS_WIDTH, isLibraryIconUrl, readCanvas } from '../plot/plotTypes';
import { hasText } from './riderPdfText';

const style = (paragraphGapEm: number) => `
.tvn-rasterise p { margin: 0 0 ${paragraphGapEm}em; }
.tvn-rasterise p:last-child { margin-bottom: 0; }
.tvn-rasterise .ql-align-center { text-align: center; }
.tvn-rasterise .ql-align-right { text-align: right; }
.tvn-rasterise .ql-align-justify { text-align: justify; }
.tvn-rasterise .ql-size-small { font-size: 0.75em; }
.tvn-rasterise .ql-size-large { font-size: 1.5em; }
.tvn-rasterise .ql-size-huge { font-size: 2.5em; }
.tvn-rasterise ul, .tvn-rasterise ol { padding-left: 1.5em; margin: 0 0 0.4em; }
.tvn-rasterise span[style*="background"] { padding: 0 0.1em; }
.tvn-rasterise a { color: inherit; text-decoration: underline; }
`;

export interface RasterisedHtml {
  canvas: HTMLCanvasElement;
  dataUrl: string;
  w: number;
  h: number;
}

/**
 * Rich text as an image 1200 pixels wide; null for HTML without visible text. Other users' HTML is sanitised first.
 * `lineHeight` and `paragraphGapEm` tighten the text for documents with little room (a pricelist's foot note).
 */
export async function rasteriseHtml(
  html: string,
  { widthPx = 1200, color = '#1F2933', lineHeight = 1.3, paragraphGapEm = 0.4 } = {},
): Promise<RasterisedHtml | null> {
  if (!hasText(html)) return null;
  const wrapper = document.createElement('div');
  wrapper.className = 'tvn-rasterise';
  wrapper.style.cssText = 'position:fixed;left:-10000px;top:0;';
  const sheet = document.createElement('style');
  sheet.textContent = style(paragraphGapEm);
  const block = document.createElement('div');
  block.style.cssText = `width:${widthPx}px;background:#FFFFFF;color:${color};font:28px/${lineHeight} system-ui, sans-serif;padding:4px 0 16px;box-sizing:border-box;`;
  block.innerHTML = sanitiseRichText(html);
  wrapper.append(sheet, block);
  document.body.append(wrapper);
  try {
    const canvas = await html2canvas(block, { scale: 1, backgroundColor: '#FFFFFF', logging: false });
    return { canvas, dataUrl: canvas.toDataURL('image/png'), w: canvas.width, h: canvas.height };
  } finally {
    wrapper.remove();
  }
}

function imageToPng(image: HTMLImageElement): string {
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('no canvas');
  ctx.drawImage(image, 0, 0);
  return canvas.toDataURL('image/png');
}

function decode(address: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('image did not load'));
    image.src = address;
  });
}

/**
 * An image as a PNG data address. Stored files are private: their reference is resolved with the user's
 * session first (else the fetch of a bare stored address fails and the picture silently drops out).
 */
export async function loadImageAsBase64(url: string): Promise<string> {
  const address = await resolveStorageImage(url);
  try {
    const response = await fetch(address);
    if (!response.ok) throw new Error('status ' + response.status);
    const blobAddress = URL.createObjectURL(await response.blob());
    try {
      return imageToPng(await decode(blobAddress));
    } finally {
      URL.revokeObjectURL(blobAddress);
    }
  } catch (error) {
    console.warn('loadImageAsBase64 fetch failed, trying direct Image:', error instanceof Error ? error.message : String(error));
  }
  return imageToPng(await decode(address));
}

/** Natural size of a data address, for fitting the logo. */
export async function imageSize(dataUrl: string): Promise<{ w: number; h: number }> {
  const image = await decode(dataUrl);
  return { w: image.naturalWidth, h: image.naturalHeight };
}

/** The stage plot as a PNG data address: its uploaded image, else its drawing on white; null without either. */
export async function rasteriseStagePlot(plot: { thumbnail_url?: string | null; canvas_json?: unknown } | null): Promise<string | null> {
  if (!plot) return null;
  if (plot.thumbnail_url) {
    try {
      return await loadImageAsBase64(plot.thumbnail_url);
    } catch (error) {
      console.warn('[rasteriseStagePlot] uploaded image failed:', error instanceof Error ? error.message : String(error));
    }
  }
  const drawing = readCanvas(plot.canvas_json);
  if (drawing.objects.length === 0) return null;
  const images = new Map<string, CanvasImageSource | null>();
  for (const o of drawing.objects) {
    if (!isLibraryIconUrl(o.iconUrl) || images.has(o.iconUrl)) continue;
    const image = await loadLibraryImage(o.iconUrl);
    images.set(o.iconUrl, image && drawing.grayscale ? greyCopy(image) : image);
  }
  const canvas = document.createElement('canvas');
  canvas.width = CANVAS_WIDTH;
  canvas.height = CANVAS_HEIGHT;
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  drawPlot(ctx, drawing.objects, { theme: PRINT, imageOf: (o) => (isLibraryIconUrl(o.iconUrl) ? (images.get(o.iconUrl) ?? null) : null) });
  return canvas.toDataURL('image/png');
}
