// The fonts our PDFs embed, so that names print as written rather than as a standard font's substitutes:
// DejaVu Sans (Latin, Greek, Cyrillic and the arrows and bullets the pages print) and, for Chinese,
// Japanese and Korean text, Droid Sans Fallback from the system's fonts-droid-fallback package. The second
// is large, so it is fetched only for a document that carries such text. A document gets each font cut down to
// the characters it can print (subsetFont.ts): jsPDF then parses and writes a few kilobytes, not megabytes.
import type { jsPDF } from 'jspdf';
import { bytesToBase64 } from '../../store/bytes';
import { codePointsOf, subsetTrueType } from './subsetFont';
import cjkUrl from '@system-fonts/droid/DroidSansFallbackFull.ttf?url';
import boldUrl from './fonts/DejaVuSans-Bold.ttf?url';
import obliqueUrl from './fonts/DejaVuSans-Oblique.ttf?url';
import regularUrl from './fonts/DejaVuSans.ttf?url';

/** Base64 of each TTF file's bytes; `cjk` only when the document needs it, bold and oblique empty when it writes none. */
export interface PdfFonts {
  regular: string;
  bold: string;
  oblique: string;
  cjk?: string | null;
}

/** Which faces a document writes: all three, or only the upright one (the day sheet's invisible text). */
export type PdfFaces = 'all' | 'normal';

export const PDF_FONT = 'DejaVuSans';
export const PDF_CJK_FONT = 'DroidSansFallback';

// Han, kana, Hangul and their punctuation and full-width forms.
const CJK_TEXT = /[\u1100-\u11FF\u2E80-\u9FFF\uA960-\uA97F\uAC00-\uD7FF\uF900-\uFAFF\uFE30-\uFE4F\uFF00-\uFFEF]/;

export const needsCjkFont = (text: string) => CJK_TEXT.test(text);

// The characters a document may print besides its own texts: the builders' fixed words, figures and signs
// (Latin with the accents of Western and Central Europe, dashes, quotes and bullets, currency signs, arrows,
// the minus sign, ticks and the warning sign). Any other character comes with the document's texts.
const BASE_RANGES: ReadonlyArray<[number, number]> = [
  [0x20, 0x7e], [0xa0, 0x17f], [0x2010, 0x203a], [0x20a0, 0x20c0], [0x2190, 0x2193], [0x2212, 0x2212], [0x2248, 0x2248], [0x26a0, 0x26a0], [0x2713, 0x2717],
];
const BASE_TEXT = BASE_RANGES.map(([from, to]) => String.fromCodePoint(...Array.from({ length: to - from + 1 }, (_, i) => from + i))).join('');

// Each font file is fetched once per run and kept as bytes; documents take subsets of them.
const files = new Map<string, Promise<Uint8Array>>();

function fontFile(url: string): Promise<Uint8Array> {
  let file = files.get(url);
  if (!file) {
    file = (async () => {
      const response = await fetch(url);
      if (!response.ok) throw new Error('Font not available: ' + response.status);
      return new Uint8Array(await response.arrayBuffer());
    })();
    files.set(url, file);
    // A failed fetch is not kept: the next export asks again.
    file.catch(() => files.delete(url));
  }
  return file;
}

/**
 * The fonts for a document that prints `text` (every text it writes, in any form: HTML, JSON), each cut down
 * to the characters it can print (DejaVu Sans: the document's and the builders' own; the CJK font: the
 * document's Chinese, Japanese and Korean characters, fetched only when there are any).
 */
export function pdfFontsOf(files: { regular: Uint8Array; bold: Uint8Array; oblique: Uint8Array; cjk?: Uint8Array | null }, text: string, faces: PdfFaces = 'all'): PdfFonts {
  const latin = codePointsOf(BASE_TEXT + text);
  const cjkText = [...text].filter(needsCjkFont).join('');
  const cut = (file: Uint8Array, points: number[]) => bytesToBase64(subsetTrueType(file, points));
  return {
    regular: cut(files.regular, latin),
    bold: faces === 'all' ? cut(files.bold, latin) : '',
    oblique: faces === 'all' ? cut(files.oblique, latin) : '',
    cjk: files.cjk && cjkText ? cut(files.cjk, codePointsOf(' ' + cjkText)) : null,
  };
}

/** Fetches (once) and cuts the fonts for a document that prints `text`. */
export async function loadPdfFonts(text: string, faces: PdfFaces = 'all'): Promise<PdfFonts> {
  const cjk = needsCjkFont(text);
  const all = faces === 'all';
  const none = Promise.resolve(new Uint8Array(0));
  const [regular, bold, oblique, cjkFont] = await Promise.all([
    fontFile(regularUrl),
    all ? fontFile(boldUrl) : none,
    all ? fontFile(obliqueUrl) : none,
    cjk ? fontFile(cjkUrl) : Promise.resolve(null),
  ]);
  return pdfFontsOf({ regular, bold, oblique, cjk: cjkFont }, text, faces);
}

/**
 * Adds the fonts to a document: `PDF_FONT` in normal, bold and italic, and `PDF_CJK_FONT` (one face for all
 * three). Faces left empty are not added: a document that writes only upright text parses and writes one.
 */
export function registerPdfFonts(doc: jsPDF, fonts: PdfFonts): void {
  const faces: Array<[string, string, string]> = [['DejaVuSans.ttf', fonts.regular, 'normal'], ['DejaVuSans-Bold.ttf', fonts.bold, 'bold'], ['DejaVuSans-Oblique.ttf', fonts.oblique, 'italic']];
  for (const [file, data, style] of faces) {
    if (!data) continue;
    doc.addFileToVFS(file, data);
    doc.addFont(file, PDF_FONT, style);
  }
  if (!fonts.cjk) return;
  doc.addFileToVFS('DroidSansFallbackFull.ttf', fonts.cjk);
  for (const [, data, style] of faces) if (data) doc.addFont('DroidSansFallbackFull.ttf', PDF_CJK_FONT, style);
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
