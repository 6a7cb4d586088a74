// Every PDF the app makes writes its text in the embedded fonts. `embedFonts` turns a jsPDF document into
// one that does: the standard families a builder (or jspdf-autotable) asks for become DejaVu Sans, and a text
// with Chinese, Japanese or Korean characters is written run by run in the font that has them. Builders then
// keep their usual calls (`setFont('helvetica', 'bold')`, `text(...)`, tables) and print any name as
// written, readable by search and copy. The app's internal markers ("[merch:…]") are never written.
import type { jsPDF } from 'jspdf';
import { unmarked } from '../exports/internalMarkers';
import { PDF_CJK_FONT, PDF_FONT, fontRuns, loadPdfFonts, needsCjkFont, registerPdfFonts, type PdfFonts } from './pdfFonts';

type TextArgs = Parameters<jsPDF['text']>;
type TextOptions = { align?: string; maxWidth?: number } & Record<string, unknown>;

const EMBEDDED = new Set([PDF_FONT, PDF_CJK_FONT]);

/** The embedded face for a requested style: DejaVu Sans has normal, bold and oblique. */
function embeddedStyle(style: string | undefined): string {
  const wanted = (style ?? 'normal').toLowerCase();
  if (wanted.includes('bold')) return 'bold';
  if (wanted.includes('italic') || wanted.includes('oblique')) return 'italic';
  return 'normal';
}

/** Loads the fonts a document of `texts` needs, cut to its characters; the CJK font only when they have such. */
export async function pdfFontsFor(...texts: unknown[]): Promise<PdfFonts> {
  return loadPdfFonts(texts.map((text) => (typeof text === 'string' ? text : (JSON.stringify(text) ?? ''))).join('\n'));
}

/** Registers the fonts on `doc` and routes its font choices and text through them; answers `doc`. */
export function embedFonts(doc: jsPDF, fonts: PdfFonts): jsPDF {
  registerPdfFonts(doc, fonts);
  const setFont = doc.setFont.bind(doc);
  const text = doc.text.bind(doc);
  // A face the document did not add (it writes only upright text) is drawn by the upright one.
  const added = doc.getFontList();
  const styleIn = (family: string, style: string | undefined) => {
    const wanted = embeddedStyle(style);
    return added[family]?.includes(wanted) ? wanted : 'normal';
  };
  doc.setFont = ((family: string, style?: string, weight?: string | number) => {
    const embedded = EMBEDDED.has(family) ? family : PDF_FONT;
    return setFont(embedded, styleIn(embedded, style), weight);
  }) as jsPDF['setFont'];

  // Mixed text: each run in its family, lines one below the other, aligned as asked.
  const writeRuns = (lines: string[], x: number, y: number, options: TextOptions) => {
    const style = doc.getFont().fontStyle;
    const lineHeight = (doc.getFontSize() * doc.getLineHeightFactor()) / doc.internal.scaleFactor;
    const { align, maxWidth: _maxWidth, ...rest } = options;
    lines.forEach((line, index) => {
      const runs = fontRuns(line, fonts);
      const widths = runs.map((run) => setFont(run.family, styleIn(run.family, style)).getTextWidth(run.text));
      const total = widths.reduce((sum, width) => sum + width, 0);
      let at = align === 'center' ? x - total / 2 : align === 'right' ? x - total : x;
      runs.forEach((run, n) => {
        setFont(run.family, styleIn(run.family, style));
        text(run.text, at, y + index * lineHeight, rest);
        at += widths[n];
      });
    });
    setFont(PDF_FONT, style);
  };

  doc.text = ((...args: TextArgs) => {
    const [value, x, y, options] = args as unknown as [string | string[], number, number, TextOptions | undefined];
    // The app's own markers never print, whichever builder or table wrote the text.
    if (typeof value === 'string') args[0] = unmarked(value);
    else if (Array.isArray(value)) args[0] = value.map((line) => unmarked(String(line)));
    const lines = Array.isArray(args[0]) ? args[0].map(String) : typeof args[0] === 'string' ? args[0].split('\n') : null;
    if (!fonts.cjk || !lines || !lines.some(needsCjkFont) || typeof x !== 'number' || typeof y !== 'number') return text(...args);
    writeRuns(lines, x, y, options ?? {});
    return doc;
  }) as jsPDF['text'];

  setFont(PDF_FONT, 'normal');
  return doc;
}

interface SubsetFile {
  encode(glyphs: number[], locaFormat: number): number[];
}
interface AddedFont {
  encoding?: string;
  metadata?: { glyIdsUsed?: number[]; subset?: SubsetFile };
}

const aTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Makes the file of each font `doc` embeds, one font per turn, ahead of writing the document. jsPDF cuts each
 * font to the glyphs its text used inside `output`, all fonts in the one call: in WebKitGTK that held the
 * window for 100-180 ms per font. Each file made here is the one `output` would make; `output` takes it as long
 * as no text was written since (a later text makes it cut the font again itself).
 */
export async function prepareFontFiles(doc: jsPDF): Promise<void> {
  const internal = doc.internal as unknown as { getFont(family: string, style: string): AddedFont };
  const seen = new Set<SubsetFile>();
  for (const [family, styles] of Object.entries(doc.getFontList())) {
    for (const style of styles) {
      const metadata = internal.getFont(family, style).metadata;
      const subset = metadata?.subset;
      const used = metadata?.glyIdsUsed;
      if (!subset || !used || seen.has(subset)) continue;
      seen.add(subset);
      await aTurn();
      const cut = subset.encode.bind(subset);
      const count = used.length;
      const file = cut(used, 1);
      subset.encode = (glyphs, locaFormat) => (glyphs === used && glyphs.length === count && locaFormat === 1 ? file : cut(glyphs, locaFormat));
    }
  }
}
