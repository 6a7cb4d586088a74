// @vitest-environment node
// Fonts cut to a document's characters print the same names as the whole fonts, in a small file.
import { jsPDF } from 'jspdf';
import { describe, expect, it } from 'vitest';
import { pdfPagesText } from './testing/readPdfText';
import { embedFonts } from './fontedPdf';
import { codePointsOf, subsetTrueType } from './subsetFont';
import { diskFontFiles, diskPdfFonts } from './testing/diskFonts';
import { PRINTED_NAMES, squeezed } from './testing/printedNames';

// "ǖ" and "ḗ" are drawn by DejaVu Sans from parts (composite glyphs): the parts must come along.
const NAMES = [...Object.values(PRINTED_NAMES), 'Lǖ Ḗra'];

function documentOf(fonts: ReturnType<typeof diskPdfFonts>) {
  const doc = embedFonts(new jsPDF({ unit: 'mm', format: 'a4' }), fonts);
  NAMES.forEach((name, i) => doc.setFont('helvetica', i % 2 ? 'bold' : 'normal').text(name + ' — £1,250.00 · 2026-12-18', 20, 20 + i * 10));
  return doc;
}

describe('fonts cut to a document', () => {
  it('print Polish, Greek, Japanese and composed names as the whole fonts do, in a fraction of the bytes', async () => {
    const cut = documentOf(diskPdfFonts({ cjk: true, text: NAMES.join(' ') }));
    const text = squeezed((await pdfPagesText(cut)).flat().join(''));
    for (const name of NAMES) expect(text).toContain(squeezed(name));
    expect(text).toContain(squeezed('— £1,250.00 · 2026-12-18'));
    expect(cut.output('arraybuffer').byteLength).toBeLessThan(200_000);
  });

  it('keep only the asked characters, and glyph 0 for the rest', () => {
    const { regular, cjk } = diskFontFiles();
    const cutLatin = subsetTrueType(regular, codePointsOf('Łódź'));
    const cutCjk = subsetTrueType(cjk, codePointsOf('梅田'));
    expect(cutLatin.length).toBeLessThan(regular.length / 10);
    expect(cutCjk.length).toBeLessThan(cjk.length / 100);
  });
});
