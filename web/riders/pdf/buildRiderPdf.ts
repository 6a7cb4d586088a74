// The rider as one PDF: a first page with the artist, contacts, overview and touring party, then one page
// group per section in the chosen order, and a footer on every page. Text is set in the embedded fonts, so
// names in any script print as written; long channel cells wrap within their column.
import { jsPDF } from 'jspdf';
import { autoTable } from 'jspdf-autotable';
import { fontFamilyFor, fontRuns, loadPdfFonts, PDF_FONT, registerPdfFonts, writeText, type PdfFonts } from '../../documents/pdf/pdfFonts';
import { groupBackline } from '../backlineGroups';
import { ATTACHMENT_CATEGORIES } from '../attachmentRules';
import { cleanText, defaultSectionOrder, hasText, isHtml, sliceCut, stripTags } from './riderPdfText';
import { rasteriseHtml, type RasterisedHtml } from './rasterise';

type Row = Record<string, unknown> & { id?: string };

export interface RiderPdfInput {
  rider: Row | null;
  artist?: Row | null;
  artistName?: string | null;
  stagePlot?: Row | null;
  channels?: Row[];
  backline?: Row[];
  hospitality?: Row | null;
  attachments?: Row[];
  customSections?: Row[];
  partyMembers?: Row[];
  logoData?: string | null;
  logoDims?: { w: number; h: number } | null;
  options?: { stagePlotImage?: string | null; sectionOrder?: string[]; fontScale?: number };
  /** Rasterises rich text; tests pass their own. */
  rasterise?: (html: string) => Promise<RasterisedHtml | null>;
  /** The embedded fonts; fetched from the application's files when not given. */
  fonts?: PdfFonts;
}

type FontStyle = 'normal' | 'bold' | 'italic';

const LEFT = 20;
const WIDTH = 170;
const PAGE_BOTTOM = 275;
const text = (value: unknown) => (typeof value === 'string' ? value : value == null ? '' : String(value));
// The channel list's columns: where each starts and how wide its text may run before it wraps.
const CHANNEL_COLUMNS = [
  { head: 'Chnl', x: 23, width: 13 },
  { head: 'Source', x: 38, width: 50 },
  { head: 'Preferred Mic', x: 90, width: 48 },
  { head: 'Stand', x: 140, width: 23 },
  { head: 'Notes', x: 165, width: 24 },
] as const;
const CHANNEL_LINE = 3.5;

/** Every text the document may print, to know whether it needs the CJK font. */
function printedText(input: RiderPdfInput): string {
  const { rider, artist, artistName, stagePlot, channels, backline, hospitality, attachments, customSections, partyMembers } = input;
  return JSON.stringify([rider, artist?.name, artistName, stagePlot?.stage_width, stagePlot?.stage_depth, channels, backline, hospitality, attachments, customSections, partyMembers]);
}

export async function buildRiderPdf(input: RiderPdfInput): Promise<jsPDF> {
  const rider = input.rider;
  if (!rider) throw new Error('buildRiderPdf: rider required');
  const scale = input.options?.fontScale && input.options.fontScale > 0 ? input.options.fontScale : 1;
  const order = input.options?.sectionOrder?.length ? input.options.sectionOrder : defaultSectionOrder((input.customSections ?? []) as Array<{ id: string }>);
  const rasterise = input.rasterise ?? ((html: string) => rasteriseHtml(html));
  const name = text(input.artist?.name) || text(input.artistName) || 'Artist';
  const fonts = input.fonts ?? (await loadPdfFonts(printedText(input)));
  const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4' });
  registerPdfFonts(doc, fonts);
  // The style in use; each text picks the family that has its characters.
  let style: FontStyle = 'normal';
  const font = (next: FontStyle) => {
    style = next;
    return doc.setFont(PDF_FONT, style);
  };
  const put = (value: string, x: number, y: number, options?: { align: 'center' }) => writeText(doc, fonts, style, value, x, y, options);
  const wrap = (value: string, width: number) => {
    doc.setFont(fontFamilyFor(value, fonts), style);
    return doc.splitTextToSize(value, width) as string[];
  };
  const size = (points: number) => doc.setFontSize(points * scale);
  const centred = (value: string, y: number) => put(value, 105, y, { align: 'center' });
  const title = (value: string, y: number, x = 105) => {
    font('bold').setTextColor(0);
    size(16);
    put(value, x, y, { align: 'center' });
  };
  const portrait = () => doc.addPage('a4', 'portrait');

  // ---- first page
  let y: number;
  const logo = input.logoData;
  if (logo) {
    let [w, h] = [70, 28];
    if (input.logoDims?.w && input.logoDims.h) {
      const fit = Math.min(70 / input.logoDims.w, 28 / input.logoDims.h);
      [w, h] = [input.logoDims.w * fit, input.logoDims.h * fit];
    }
    doc.addImage(logo, 'PNG', 105 - w / 2, 14, w, h);
  } else {
    font('bold').setTextColor(0);
    size(30);
    doc.setCharSpace(1);
    centred(name.toUpperCase(), 30);
    doc.setCharSpace(0);
  }
  font('bold');
  size(18);
  centred('PRODUCTION RIDER ' + new Date().getFullYear(), logo ? 52 : 44);
  y = logo ? 62 : 54;
  size(14);
  centred('CONTACTS', y);
  y += 10;
  font('normal');
  size(10);
  for (const [field, label] of [['tm_contact', 'TOUR MANAGER'], ['monitor_contact', 'MONITOR ENGINEER'], ['foh_contact', 'FOH ENGINEER']]) {
    const value = text(rider[field]).trim();
    if (!value) continue;
    centred(label + ' / ' + cleanText(value), y);
    y += 6;
  }
  if (text(rider.notes).trim()) {
    y += 8;
    title('OVERVIEW', y);
    y += 10;
    font('normal');
    size(10);
    for (const line of wrap(cleanText(text(rider.notes)), WIDTH)) {
      if (y > PAGE_BOTTOM) {
        portrait();
        y = 20;
      }
      put(line, LEFT, y);
      y += 5;
    }
  }
  const members = input.partyMembers ?? [];
  const columns = Array.isArray(rider.party_custom_columns) ? (rider.party_custom_columns as string[]) : [];
  if (members.length > 0 || columns.length > 0) {
    const needed = members.length > 0 ? 8 * scale + 6 * scale * members.length : 0;
    if (16 + needed > 277 - y) {
      portrait();
      y = 20;
    } else y += 4;
    font('bold').setTextColor(0);
    size(14);
    centred('TOURING PARTY', y);
    y += 8;
    const mixedCells = new Map<unknown, string[]>();
    autoTable(doc, {
      startY: y,
      head: [['Name', 'Role', ...columns]],
      body: members.map((m) => [text(m.name), text(m.role), ...columns.map((c) => text((m.custom_fields as Record<string, unknown> | null)?.[c]))]),
      theme: 'striped',
      styles: { font: PDF_FONT },
      // A cell with Chinese, Japanese or Korean text is drawn in the font that has its characters; one
      // that mixes them with other letters is written run by run.
      didParseCell: (cell) => {
        cell.cell.styles.font = fontFamilyFor(cell.cell.text.join(' '), fonts);
      },
      willDrawCell: (cell) => {
        const lines = cell.cell.text;
        if (!lines.some((line) => fontRuns(line, fonts).length > 1)) return;
        mixedCells.set(cell.cell, lines);
        cell.cell.text = [];
      },
      didDrawCell: (cell) => {
        const lines = mixedCells.get(cell.cell);
        if (!lines) return;
        const lineHeight = (cell.cell.styles.fontSize * doc.getLineHeightFactor()) / doc.internal.scaleFactor;
        lines.forEach((line, n) => writeText(doc, fonts, cell.cell.styles.fontStyle, line, cell.cell.x + cell.cell.padding('left'), cell.cell.y + cell.cell.padding('top') + lineHeight * (n + 0.8)));
      },
      headStyles: { fillColor: [30, 30, 30], textColor: 255, fontStyle: 'bold', fontSize: 9 * scale },
      bodyStyles: { fontSize: 9 * scale, cellPadding: 2, overflow: 'linebreak' },
      columnStyles: { 0: { minCellWidth: 28 }, 1: { minCellWidth: 24 } },
      margin: { left: 20, right: 20 },
      tableWidth: 'auto',
      rowPageBreak: 'avoid',
      pageBreak: 'avoid',
    });
    // Every section starts on a page of its own, so nothing follows the table on this one.
  }

  // ---- rich text blocks
  const richBlock = async (value: unknown, start: number): Promise<number> => {
    const html = text(value);
    if (!html.trim()) return start;
    let at = start;
    if (isHtml(html)) {
      try {
        const image = hasText(html) ? await rasterise(html) : null;
        if (!image) return at;
        const mmPerRow = WIDTH / image.w;
        const ctx = image.canvas.getContext('2d');
        let row = 0;
        while (row < image.h) {
          let space = PAGE_BOTTOM - at;
          if (space < 4) {
            portrait();
            at = 20;
            space = PAGE_BOTTOM - at;
          }
          const fit = Math.max(1, Math.floor(space / mmPerRow));
          const remaining = image.h - row;
          const rows = sliceCut(fit, remaining, (offset) => {
            if (!ctx) return false;
            const data = ctx.getImageData(0, row + offset, image.w, 1).data;
            for (let i = 0; i < data.length; i += 4) if (data[i] < 245 || data[i + 1] < 245 || data[i + 2] < 245) return false;
            return true;
          });
          const slice = document.createElement('canvas');
          slice.width = image.w;
          slice.height = rows;
          slice.getContext('2d')?.drawImage(image.canvas, 0, row, image.w, rows, 0, 0, image.w, rows);
          doc.addImage(slice.toDataURL('image/png'), 'PNG', LEFT, at, WIDTH, rows * mmPerRow);
          at += rows * mmPerRow;
          row += rows;
          if (row < image.h) {
            portrait();
            at = 20;
          }
        }
        return at;
      } catch (error) {
        console.warn('[riderPdfBuilder] rasteriseHtml failed, falling back to plain text:', error instanceof Error ? error.message : String(error));
      }
    }
    font('normal').setTextColor(0);
    size(10);
    for (const line of wrap(cleanText(stripTags(html.replace(/<\/(p|div|li)>|<br\s*\/?>/gi, '\n')).replace(/&nbsp;/g, ' ')), WIDTH)) {
      if (at + 5 > PAGE_BOTTOM) {
        portrait();
        at = 20;
      }
      put(line, LEFT, at);
      at += 5;
    }
    return at;
  };

  // ---- sections
  const sections: Record<string, () => Promise<void>> = {
    hospitality: async () => {
      const h = input.hospitality;
      if (!h) return;
      portrait();
      title('HOSPITALITY', 20);
      let at = (await richBlock(h.text_requirements, 32)) + 10;
      for (const [field, label, after] of [['accommodation', 'ACCOMMODATION', 8], ['dietary_notes', 'DIETARY NOTES', 8], ['buyout_policy', 'CATERING', 0]] as const) {
        if (!hasText(text(h[field]))) continue;
        font('bold').setTextColor(0);
        size(10);
        put(label, LEFT, at);
        at = (await richBlock(h[field], at + 6)) + after;
      }
    },
    stagePlot: async () => {
      const image = input.options?.stagePlotImage;
      if (!image && !input.stagePlot) return;
      doc.addPage('a4', 'landscape');
      title('STAGE PLOT', 22, 148.5);
      let at = 30;
      if (image) {
        let w = 257;
        let h = (w * 500) / 800;
        const room = 210 - 22 - at;
        if (h > room) {
          h = room;
          w = (h * 800) / 500;
        }
        doc.addImage(image, 'PNG', 148.5 - w / 2, at, w, h);
        at += h + 8;
      } else {
        font('normal');
        size(10);
        put('(Stage plot available in digital version)', 148.5, at, { align: 'center' });
        at += 10;
      }
      const plot = input.stagePlot;
      if (plot && (text(plot.stage_width) || text(plot.stage_depth))) {
        font('bold');
        size(10);
        put('Stage Dimensions: ' + (text(plot.stage_width) || '?') + ' x ' + (text(plot.stage_depth) || '?'), 148.5, at, { align: 'center' });
      }
    },
    channels: async () => {
      const channels = [...(input.channels ?? [])].sort((a, b) => (Number(a.channel_number) || 0) - (Number(b.channel_number) || 0));
      if (channels.length === 0) return;
      portrait();
      title('CHANNEL LIST', 20);
      let at = 30;
      if (text(rider.channel_notes).trim()) {
        font('normal').setTextColor(60);
        size(9);
        const lines = wrap(cleanText(text(rider.channel_notes)), WIDTH);
        lines.forEach((line, i) => put(line, LEFT, at + i * 4.5));
        at += lines.length * 4.5 + 4;
      }
      doc.setFillColor(0, 0, 0).rect(20, at - 5, 170, 8, 'F');
      font('bold').setTextColor(255);
      size(9);
      for (const column of CHANNEL_COLUMNS) put(column.head, column.x, at);
      at += 8;
      font('normal').setTextColor(0);
      channels.forEach((c, i) => {
        size(8);
        // A long cell wraps within its column; the row grows to its tallest cell.
        const cells = [text(c.channel_number), cleanText(text(c.source_name)), cleanText(text(c.mic_di)), text(c.stand) || '-', cleanText(text(c.notes))];
        const lines = cells.map((cell, column) => wrap(cell, CHANNEL_COLUMNS[column].width));
        const height = 6 + (Math.max(1, ...lines.map((l) => l.length)) - 1) * CHANNEL_LINE;
        if (at > 270 || at - 4 + height > PAGE_BOTTOM) {
          portrait();
          at = 20;
        }
        if (i % 2 === 0) doc.setFillColor(245, 245, 245).rect(20, at - 4, 170, height, 'F');
        doc.setTextColor(0);
        lines.forEach((cellLines, column) => cellLines.forEach((line, n) => put(line, CHANNEL_COLUMNS[column].x, at + n * CHANNEL_LINE)));
        at += height;
      });
    },
    backline: async () => {
      const groups = groupBackline((input.backline ?? []) as Array<Row & { category?: string | null }>, rider.custom_backline_categories as unknown[] | null);
      if (groups.length === 0) return;
      portrait();
      title('BACKLINE REQUIREMENTS', 20);
      let at = 32;
      for (const group of groups) {
        font('bold').setTextColor(0);
        size(12);
        put(group.category.toUpperCase(), LEFT, at);
        at += 6;
        for (const item of group.items) {
          if (at > 270) {
            portrait();
            at = 40;
          }
          font('normal').setTextColor(0);
          size(9);
          put((Number(item.qty) || 1) + 'x ' + cleanText(text(item.item)) + ' (' + (text(item.provided_by) || 'venue') + ')', 25, at);
          if (text(item.notes).trim()) {
            doc.setTextColor(100);
            size(8);
            const lines = wrap(cleanText(text(item.notes)), 160);
            lines.forEach((line, i) => put(line, 30, at + 4 + i * 3.5));
            at += 0.5 + lines.length * 3.5;
          }
          at += 4 + 2;
        }
        at += 4;
      }
    },
    attachments: async () => {
      const files = input.attachments ?? [];
      if (files.length === 0) return;
      portrait();
      title('ATTACHMENTS', 20);
      let at = 32;
      for (const category of ATTACHMENT_CATEGORIES) {
        const inCategory = files.filter((f) => (text(f.category) || 'other') === category.value);
        if (inCategory.length === 0) continue;
        font('bold').setTextColor(0);
        size(10);
        put(category.label, LEFT, at);
        at += 6;
        font('normal');
        for (const file of inCategory) {
          if (at > 270) {
            portrait();
            at = 40;
          }
          put('- ' + cleanText(text(file.file_name)), 25, at);
          at += 5;
        }
        at += 3;
      }
    },
  };

  for (const id of order) {
    if (sections[id]) {
      await sections[id]();
      continue;
    }
    if (!id.startsWith('custom:')) continue;
    const section = (input.customSections ?? []).find((s) => s.id === id.slice(7));
    if (!section) continue;
    portrait();
    title((text(section.title) || 'SECTION').toUpperCase(), 20);
    if (hasText(text(section.body))) await richBlock(section.body, 32);
    else {
      font('italic').setTextColor(150);
      size(9);
      put('(No content)', LEFT, 32);
    }
  }

  // ---- footer on every page
  const total = doc.getNumberOfPages();
  for (let page = 1; page <= total; page++) {
    doc.setPage(page);
    const pageWidth = doc.internal.pageSize.getWidth();
    const pageHeight = doc.internal.pageSize.getHeight();
    font('normal').setTextColor(100);
    size(9);
    put(name + ' Production Rider', pageWidth / 2, pageHeight - 10, { align: 'center' });
    put('Page ' + page + ' of ' + total, pageWidth / 2, pageHeight - 5, { align: 'center' });
  }
  return doc;
}
