// The PDF fonts read from disk, for tests that build documents outside a browser: whole, or cut to a text
// the way the app cuts them.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { bytesToBase64 } from '../../../store/bytes';
import { pdfFontsOf, type PdfFonts } from '../pdfFonts';

const CJK_FILE = '/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf';
const own = (name: string) => new Uint8Array(readFileSync(join(import.meta.dirname, '..', 'fonts', name)));

export function diskFontFiles() {
  return { regular: own('DejaVuSans.ttf'), bold: own('DejaVuSans-Bold.ttf'), oblique: own('DejaVuSans-Oblique.ttf'), cjk: new Uint8Array(readFileSync(CJK_FILE)) };
}

/** Whole fonts; with `text`, cut to it as a document printing that text gets them. */
export function diskPdfFonts({ cjk = false, text }: { cjk?: boolean; text?: string } = {}): PdfFonts {
  const files = diskFontFiles();
  if (text !== undefined) return pdfFontsOf({ ...files, cjk: cjk ? files.cjk : null }, text);
  return {
    regular: bytesToBase64(files.regular),
    bold: bytesToBase64(files.bold),
    oblique: bytesToBase64(files.oblique),
    cjk: cjk ? bytesToBase64(files.cjk) : null,
  };
}
