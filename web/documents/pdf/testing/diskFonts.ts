// The PDF fonts read from disk, for tests that build documents outside a browser.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { bytesToBase64 } from '../../../store/bytes';
import type { PdfFonts } from '../pdfFonts';

const read = (path: string) => bytesToBase64(new Uint8Array(readFileSync(path)));
const own = (name: string) => read(join(import.meta.dirname, '..', 'fonts', name));

export function diskPdfFonts({ cjk = false }: { cjk?: boolean } = {}): PdfFonts {
  return {
    regular: own('DejaVuSans.ttf'),
    bold: own('DejaVuSans-Bold.ttf'),
    oblique: own('DejaVuSans-Oblique.ttf'),
    cjk: cjk ? read('/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf') : null,
  };
}
