import { describe, expect, it } from 'vitest';
import { diskPdfFonts } from '../../documents/pdf/testing/diskFonts';
import { buildRiderPdf, type RiderPdfInput } from './buildRiderPdf';

interface PageText {
  width: number;
  height: number;
  items: Array<{ str: string; size: number; x: number; width: number }>;
}

/** Each page's size and text with the font size it was set in, read back with pdf.js. */
async function readPdf(doc: { output(type: 'arraybuffer'): ArrayBuffer }): Promise<PageText[]> {
  const pdfjs = await import('pdfjs-dist/legacy/build/pdf.mjs');
  const pdf = await pdfjs.getDocument({ data: new Uint8Array(doc.output('arraybuffer')), useSystemFonts: false, isEvalSupported: false, verbosity: 0 }).promise;
  const pages: PageText[] = [];
  for (let n = 1; n <= pdf.numPages; n++) {
    const page = await pdf.getPage(n);
    const view = page.getViewport({ scale: 1 });
    const content = await page.getTextContent();
    const items = content.items.flatMap((item) => ('str' in item && item.str.trim() ? [{ str: item.str, size: Math.round(Math.hypot(item.transform[0], item.transform[1]) * 10) / 10, x: item.transform[4], width: item.width }] : []));
    pages.push({ width: view.width, height: view.height, items });
  }
  return pages;
}

const texts = (page: PageText) => page.items.map((i) => i.str);
const pack = { id: 'p', tm_contact: 'Tess / 0123', foh_contact: 'Finn', monitor_contact: '' };
const noRichText: RiderPdfInput['rasterise'] = async () => null;
const fonts = diskPdfFonts();
const POINTS_PER_MM = 72 / 25.4;

describe('the rider PDF', () => {
  it('a pack with only contacts gives one page with the header, the contacts and the footer', async () => {
    const pages = await readPdf(await buildRiderPdf({ rider: pack, artistName: 'Nova', rasterise: noRichText, fonts }));
    expect(pages).toHaveLength(1);
    expect(texts(pages[0])).toEqual(expect.arrayContaining([
      'NOVA', 'PRODUCTION RIDER ' + new Date().getFullYear(), 'CONTACTS', 'TOUR MANAGER / Tess / 0123', 'FOH ENGINEER / Finn', 'Nova Production Rider', 'Page 1 of 1',
    ]));
    expect(texts(pages[0]).join('|')).not.toContain('MONITOR ENGINEER');
  });

  it('a plot record without drawing or image gives a landscape page saying so', async () => {
    const pages = await readPdf(await buildRiderPdf({ rider: pack, artistName: 'Nova', stagePlot: { id: 's', canvas_json: { objects: [] } }, rasterise: noRichText, fonts }));
    expect(pages).toHaveLength(2);
    expect(pages[1].width).toBeGreaterThan(pages[1].height);
    expect(texts(pages[1])).toEqual(expect.arrayContaining(['STAGE PLOT', '(Stage plot available in digital version)', 'Page 2 of 2']));
  });

  it('40 channels span two pages, with the column heads on the first only', async () => {
    const channels = Array.from({ length: 40 }, (_, i) => ({ id: 'c' + i, channel_number: 40 - i, source_name: 'Source ' + (40 - i), stand: i % 2 ? 'boom' : '' }));
    const pages = await readPdf(await buildRiderPdf({ rider: pack, artistName: 'Nova', channels, rasterise: noRichText, fonts }));
    expect(pages).toHaveLength(3);
    expect(texts(pages[1])).toEqual(expect.arrayContaining(['CHANNEL LIST', 'Chnl', 'Preferred Mic', 'Source 1']));
    expect(texts(pages[2])).toContain('Source 40');
    expect(texts(pages[2])).not.toContain('Chnl');
  });

  it.each([
    ['S', 0.9, 14.4, 8.1],
    ['M', 1, 16, 9],
    ['L', 1.1, 17.6, 9.9],
  ])('size %s prints section titles at %f pt and the footer at %f pt', async (_name, fontScale, titleSize, footerSize) => {
    const pages = await readPdf(await buildRiderPdf({ rider: pack, artistName: 'Nova', attachments: [{ id: 'a', file_name: 'rider.pdf', category: 'rider_pdf' }], options: { fontScale }, rasterise: noRichText, fonts }));
    const sizeOf = (page: PageText, str: string) => page.items.find((i) => i.str === str)?.size;
    expect(sizeOf(pages[1], 'ATTACHMENTS')).toBe(titleSize);
    expect(sizeOf(pages[1], 'Nova Production Rider')).toBe(footerSize);
    expect(texts(pages[1])).toEqual(expect.arrayContaining(['Complete Rider PDF', '- rider.pdf']));
  });

  it('follows the chosen section order and prints "(No content)" for an empty custom section', async () => {
    const pages = await readPdf(await buildRiderPdf({
      rider: pack,
      artistName: 'Nova',
      backline: [{ id: 'b', category: 'Percussion', item: 'Cajon', qty: 2, provided_by: 'artist' }],
      customSections: [{ id: 'x', title: 'Power', body: '' }],
      options: { sectionOrder: ['custom:x', 'backline', 'custom:gone'] },
      rasterise: noRichText,
      fonts,
    }));
    expect(pages.map((p) => texts(p)[0])).toEqual(['NOVA', 'POWER', 'BACKLINE REQUIREMENTS']);
    expect(texts(pages[1])).toContain('(No content)');
    expect(texts(pages[2])).toEqual(expect.arrayContaining(['PERCUSSION', '2x Cajon (artist)']));
  });

  it('prints Polish, Czech, Greek, Cyrillic and Japanese names as written and wraps long channel cells in their columns', async () => {
    const names = ['Łukasz Żółkiewski', 'Jiří Dvořák', 'Νίκος Παπαδόπουλος', 'Дмитрий Шостакович', '山田太郎'];
    const longNotes = 'Needs phantom power and a long XLR run to the drum riser, shared with the support act';
    const channels = [
      { id: 'c1', channel_number: 1, source_name: 'Kick In — Beta 91A into the shell, taped to the pillow', mic_di: 'Shure Beta 91A or Audix D6 (either)', stand: 'none', notes: longNotes },
      ...names.map((name, i) => ({ id: 'n' + i, channel_number: i + 2, source_name: name, mic_di: 'SM58' })),
    ];
    const pages = await readPdf(
      await buildRiderPdf({
        rider: { ...pack, tm_contact: names[0], notes: 'Crew: ' + names.join(', ') },
        artistName: names[4],
        partyMembers: names.map((name, i) => ({ id: 'm' + i, name, role: i === 4 ? '照明 Lighting' : 'Crew' })),
        channels,
        rasterise: noRichText,
        fonts: diskPdfFonts({ cjk: true }),
      }),
    );
    const all = pages.flatMap(texts).join('\n');
    // Each name is one text on the channel page, one in the touring party and part of the overview.
    for (const name of names) expect(all.split('\n').filter((line) => line === name).length, name).toBeGreaterThanOrEqual(2);
    expect(all).toContain('TOUR MANAGER / ' + names[0]);
    expect(all).toMatch(/照明\s*Lighting/);
    // Mixed scripts are written run by run, each in the font that has its letters.
    expect(all).toMatch(/山田太郎\s*Production Rider/);

    // Every piece of a row's text stays inside its column: a long cell goes on to further lines.
    const channelPage = pages.find((p) => texts(p).includes('CHANNEL LIST'))!;
    const edges = [23, 38, 90, 140, 165, 190].map((mm) => mm * POINTS_PER_MM);
    const cells = channelPage.items.filter((i) => edges.slice(0, 5).some((edge) => Math.abs(i.x - edge) < 0.5) && !['Chnl', 'Source', 'Preferred Mic', 'Stand', 'Notes'].includes(i.str));
    for (const cell of cells) {
      const column = edges.findIndex((edge) => Math.abs(cell.x - edge) < 0.5);
      expect(cell.x + cell.width, cell.str).toBeLessThanOrEqual(edges[column + 1] - 1);
    }
    const notesLines = cells.filter((i) => Math.abs(i.x - edges[4]) < 0.5 && longNotes.includes(i.str.trim()));
    expect(notesLines.length).toBeGreaterThan(2);
    expect(notesLines.map((i) => i.str.trim()).join(' ')).toBe(longNotes);
  }, 300_000);

  it('fails without a rider', async () => {
    await expect(buildRiderPdf({ rider: null })).rejects.toThrow('buildRiderPdf: rider required');
  });
});
