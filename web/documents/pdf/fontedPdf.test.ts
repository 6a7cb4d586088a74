// @vitest-environment node
// A document with the embedded fonts prints Polish, Greek and Japanese names as written, in plain text and
// in tables, also where a builder asks for Helvetica.
import { jsPDF } from 'jspdf';
import { autoTable } from 'jspdf-autotable';
import { describe, expect, it } from 'vitest';
import { pdfPagesText } from './testing/readPdfText';
import { embedFonts } from './fontedPdf';
import { diskPdfFonts } from './testing/diskFonts';
import { PRINTED_NAMES, squeezed } from './testing/printedNames';

const NAMES = Object.values(PRINTED_NAMES);

describe('embedFonts', () => {
  it('writes text and table cells in the embedded fonts', async () => {
    const doc = embedFonts(new jsPDF({ unit: 'mm', format: 'a4' }), diskPdfFonts({ cjk: true, text: [...NAMES, 'Ōsaka', 'Θεσσαλονίκη'].join(' ') }));
    doc.setFont('helvetica', 'bold').setFontSize(14);
    doc.text(NAMES[0], 20, 20);
    doc.setFont('helvetica', 'normal');
    doc.text([NAMES[1], NAMES[3]], 105, 30, { align: 'center' });
    autoTable(doc, { startY: 50, head: [['Venue', 'City']], body: [[NAMES[2], 'Ōsaka'], [NAMES[1], 'Θεσσαλονίκη']] });
    const text = squeezed((await pdfPagesText(doc)).flat().join(''));
    for (const name of [...NAMES, 'Ōsaka', 'Θεσσαλονίκη']) expect(text).toContain(squeezed(name));
    expect(doc.getFontList()).toHaveProperty('DejaVuSans');
  });
});
