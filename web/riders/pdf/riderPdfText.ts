// Text decisions of the rider PDF: the clean-up of plain text, HTML detection, the sections and their
// order, and where rich-text images are cut between pages.
import { cleanFileName } from '../../documents/exports/fileNames';

export const FIXED_SECTIONS = ['hospitality', 'stagePlot', 'channels', 'backline', 'attachments'] as const;
const FIXED_LABELS: Record<string, string> = {
  hospitality: 'Hospitality',
  stagePlot: 'Stage Plot',
  channels: 'Channel List',
  backline: 'Backline',
  attachments: 'Attachments',
};

export const FONT_SCALES = { S: 0.9, M: 1, L: 1.1 } as const;

interface SectionLike {
  id: string;
  title?: string | null;
  sort_order?: unknown;
}

export function defaultSectionOrder(customSections: readonly SectionLike[]): string[] {
  const sorted = [...customSections].sort((a, b) => (Number(a.sort_order) || 0) - (Number(b.sort_order) || 0));
  return [...FIXED_SECTIONS, ...sorted.map((s) => 'custom:' + s.id)];
}

export function sectionLabel(id: string, sectionsById: Readonly<Record<string, SectionLike>>): string {
  if (FIXED_LABELS[id]) return FIXED_LABELS[id];
  if (id.startsWith('custom:')) return sectionsById[id.slice(7)]?.title || 'Custom section';
  return id;
}

const SINGLE = /^[\p{L}\p{N}]$/u;

/** Typographic characters made plain, and letter-spaced lines ("P R O D U C T I O N") joined again. */
export function cleanText(text: string | null | undefined): string {
  const plain = (text ?? '')
    .replace(/[\u2022\u25CF\u25E6\u2043\u2219]/g, '-')
    .replace(/[\u2018\u2019\u201A\u201B]/g, "'")
    .replace(/[\u201C\u201D\u201E\u201F]/g, '"')
    .replace(/[\u2013\u2014]/g, '-')
    .replace(/\u2026/g, '...')
    .replace(/[\u00A0\u202F\u2007\u2009]/g, ' ')
    .replace(/[\u200B-\u200D\uFEFF]/g, '');
  return plain
    .split('\n')
    .map((line) => {
      const words = line.trim().split(/\s+/).filter(Boolean);
      if (words.length < 4 || words.filter((w) => SINGLE.test(w)).length / words.length < 0.7) return line;
      const joined: string[] = [];
      let run = '';
      for (const word of words) {
        if (SINGLE.test(word)) run += word;
        else {
          if (run) joined.push(run);
          run = '';
          joined.push(word);
        }
      }
      if (run) joined.push(run);
      return joined.join(' ');
    })
    .join('\n');
}

export const isHtml = (value: string | null | undefined) => /<[a-z]/i.test(value ?? '');
export const stripTags = (value: string | null | undefined) => (value ?? '').replace(/<[^>]*>/g, ' ');
export const hasText = (value: string | null | undefined) => stripTags(value).replace(/&nbsp;/g, ' ').trim() !== '';

/**
 * Where to cut an image slice: `fit` rows fit on the page. When rows remain beyond them, the cut moves up
 * to the nearest blank row within the last min(120, 15 %) rows, if that row lies beyond half of them.
 */
export function sliceCut(fit: number, remaining: number, isBlankRow: (offset: number) => boolean): number {
  if (remaining <= fit) return remaining;
  const window = Math.min(120, Math.floor(fit * 0.15));
  for (let row = fit - 1; row >= fit - window; row--) {
    if (row <= fit / 2) break;
    if (isBlankRow(row)) return row;
  }
  return fit;
}

/** The channel table's pages: rows 6 mm apart from y, a row below 270 mm starting a new page at 20. */
export function channelRowPositions(count: number, firstY: number, scaleStep = 6): Array<{ page: number; y: number }> {
  const rows: Array<{ page: number; y: number }> = [];
  let page = 0;
  let y = firstY;
  for (let i = 0; i < count; i++) {
    if (y > 270) {
      page += 1;
      y = 20;
    }
    rows.push({ page, y });
    y += scaleStep;
  }
  return rows;
}

/** The preview's download name: artist + "_Rider.pdf". */
export function riderPdfFileName(artistName: string | null | undefined, givenName?: string | null): string {
  return cleanFileName((artistName || givenName || 'Rider') + '_Rider', 'pdf', 'Rider');
}
