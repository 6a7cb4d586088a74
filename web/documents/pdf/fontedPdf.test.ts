// @vitest-environment node
// A document with the embedded fonts prints Polish, Greek and Japanese names as written, in plain text and
// in tables, also where a builder asks for Helvetica.
import { jsPDF } from 'jspdf';
import { autoTable } from 'jspdf-autotable';
import { describe, expect, it } from 'vitest';
import { pdfPagesText } from './testing/readPdfText';
import { embedFonts, prepareFontFiles } from './fontedPdf';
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

  // The same document written twice: once as jsPDF writes it alone, once with its fonts' files made ahead.
  const fixed = (doc: jsPDF) => doc.setCreationDate(new Date(Date.UTC(2026, 11, 18))).setFileId('0123456789ABCDEF0123456789ABCDEF');
  const twin = () => {
    const doc = fixed(embedFonts(new jsPDF({ unit: 'mm', format: 'a4' }), diskPdfFonts({ cjk: true, text: NAMES.join(' ') + ' Ωμέγα' })));
    doc.text(NAMES.join(' · '), 10, 20);
    return doc;
  };
  const bytes = (doc: jsPDF) => new Uint8Array(doc.output('arraybuffer'));

  it.each([
    ['nothing written after the fonts were made', () => undefined],
    ['a text written after the fonts were made', (doc: jsPDF) => doc.text('Ωμέγα ' + NAMES[0], 10, 40)],
  ])('writes the same file with its fonts made ahead: %s', async (_case, after) => {
    const plain = twin();
    const prepared = twin();
    await prepareFontFiles(prepared);
    after(plain);
    after(prepared);
    expect(bytes(prepared)).toEqual(bytes(plain));
    expect(squeezed((await pdfPagesText(prepared)).flat().join(''))).toContain(squeezed(NAMES[0]));
  });
});

