// The fonts our PDFs embed, so that names print as written rather than as a standard font's substitutes:
// DejaVu Sans (Latin, Greek, Cyrillic and the arrows and bullets the pages print) and, for Chinese,
// Japanese and Korean text, Droid Sans Fallback from the system's fonts-droid-fallback package. The second
// is large, so it is fetched only for a document that carries such text; jsPDF embeds only the glyphs used.
import type { jsPDF } from 'jspdf';
import { bytesToBase64 } from '../../store/bytes';
import cjkUrl from '@system-fonts/droid/DroidSansFallbackFull.ttf?url';
import boldUrl from './fonts/DejaVuSans-Bold.ttf?url';
import obliqueUrl from './fonts/DejaVuSans-Oblique.ttf?url';
import regularUrl from './fonts/DejaVuSans.ttf?url';

/** Base64 of each TTF file's bytes; `cjk` only when the document needs it. */
export interface PdfFonts {
  regular: string;
  bold: string;
  oblique: string;
  cjk?: string | null;
}

export const PDF_FONT = 'DejaVuSans';
export const PDF_CJK_FONT = 'DroidSansFallback';

// Han, kana, Hangul and their punctuation and full-width forms.
const CJK_TEXT = /[\u1100-\u11FF\u2E80-\u9FFF\uA960-\uA97F\uAC00-\uD7FF\uF900-\uFAFF\uFE30-\uFE4F\uFF00-\uFFEF]/;

export const needsCjkFont = (text: string) => CJK_TEXT.test(text);

async function fontFile(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error('Font not available: ' + response.status);
  return bytesToBase64(new Uint8Array(await response.arrayBuffer()));
}

/** Fetches the fonts from the application's own files; the CJK font only when asked for. */
export async function loadPdfFonts({ cjk = false }: { cjk?: boolean } = {}): Promise<PdfFonts> {
  const [regular, bold, oblique, cjkFont] = await Promise.all([
    fontFile(regularUrl),
    fontFile(boldUrl),
    fontFile(obliqueUrl),
    cjk ? fontFile(cjkUrl) : Promise.resolve(null),
  ]);
  return { regular, bold, oblique, cjk: cjkFont };
}

/** Adds the fonts to a document: `PDF_FONT` in normal, bold and italic, and `PDF_CJK_FONT` (one face for all three). */
export function registerPdfFonts(doc: jsPDF, fonts: PdfFonts): void {
  doc.addFileToVFS('DejaVuSans.ttf', fonts.regular);
  doc.addFont('DejaVuSans.ttf', PDF_FONT, 'normal');
  doc.addFileToVFS('DejaVuSans-Bold.ttf', fonts.bold);
  doc.addFont('DejaVuSans-Bold.ttf', PDF_FONT, 'bold');
  doc.addFileToVFS('DejaVuSans-Oblique.ttf', fonts.oblique);
  doc.addFont('DejaVuSans-Oblique.ttf', PDF_FONT, 'italic');
  if (!fonts.cjk) return;
  doc.addFileToVFS('DroidSansFallbackFull.ttf', fonts.cjk);
  for (const style of ['normal', 'bold', 'italic']) doc.addFont('DroidSansFallbackFull.ttf', PDF_CJK_FONT, style);
}

/** The family that draws `text`: the CJK font for text that needs it (when it was loaded), else DejaVu Sans. */
export function fontFamilyFor(text: string, fonts: PdfFonts): string {
  return fonts.cjk && needsCjkFont(text) ? PDF_CJK_FONT : PDF_FONT;
}

/** `text` cut into runs that one family draws; blanks stay with the run before them. */
export function fontRuns(text: string, fonts: PdfFonts): Array<{ text: string; family: string }> {
  if (!fonts.cjk || !needsCjkFont(text)) return [{ text, family: PDF_FONT }];
  const runs: Array<{ text: string; family: string }> = [];
  for (const char of text) {
    const last = runs[runs.length - 1];
    const family = last && /\s/.test(char) ? last.family : fontFamilyFor(char, fonts);
    if (last && last.family === family) last.text += char;
    else runs.push({ text: char, family });
  }
  return runs;
}

/**
 * Writes one line of text at (x, y) in `style`, each run in the family that has its characters (the CJK
 * font has no Latin letters, DejaVu Sans no Han or kana); centred on x when asked.
 */
export function writeText(doc: jsPDF, fonts: PdfFonts, style: string, text: string, x: number, y: number, options?: { align: 'center' }): void {
  const runs = fontRuns(text, fonts);
  if (runs.length === 1) {
    doc.setFont(runs[0].family, style);
    doc.text(text, x, y, options);
    return;
  }
  const widths = runs.map((run) => doc.setFont(run.family, style).getTextWidth(run.text));
  let at = options?.align === 'center' ? x - widths.reduce((sum, w) => sum + w, 0) / 2 : x;
  runs.forEach((run, i) => {
    doc.setFont(run.family, style).text(run.text, at, y);
    at += widths[i];
  });
}
