// A page for `make bench` (tools/bench-daysheet-export.mjs): exports a one-page day sheet with Polish, Greek
// and Japanese names the way the export dialog does, with or without the searchable text layer, and meanwhile
// measures how long the page's scripts wait between turns (a timer asked for every 10 ms).
import { prepareFontFiles } from '../../../documents/pdf/fontedPdf';
import { loadPdfFonts } from '../../../documents/pdf/pdfFonts';
import { buildDaySheetHtml, ALL_SECTIONS } from '../buildDaySheetHtml';
import { newDaySheetPdf, renderDaySheetInto } from '../renderDaySheet';

const row = (fields: Record<string, unknown>) => ({ visibility_mode: 'everyone', ...fields });

const html = buildDaySheetHtml({
  ...ALL_SECTIONS,
  tour: { name: 'Trasa Łódź · 東京', artist_name: 'Zespół Ωμέγα 梅田' },
  venue: { name: 'Wytwórnia', date: '2026-12-18', city: 'Łódź', country: 'Poland', day_type: 'show_day' },
  artist: null,
  scheduleItems: [
    row({ title: 'Get-in — Żółć', start_time: '12:00', date_offset: 'day_of' }),
    row({ title: 'Soundcheck Αθήνα', start_time: '16:00', end_time: '17:00', date_offset: 'day_of' }),
    row({ title: 'Doors 梅田クラブクアトロ', start_time: '19:00', date_offset: 'day_of' }),
    row({ title: 'Zoë & the Łódź Lights', start_time: '21:00', end_time: '22:30', date_offset: 'day_of' }),
  ],
  notes: [{ section: 'production', content: '<p>Backline on stage left — <b>Θέατρο</b> crew, 東京 rigging.</p>' }],
  contacts: [{ name: 'Paweł Żak', role: 'Promoter', phone: '+48 600 000 000', email: 'pawel@example.com' }],
  accommodations: [{ property_name: 'Hotel Ogrodowa', address: 'ul. Ogrodowa 17, 91-065 Łódź', check_in_date: '2026-12-18', check_out_date: '2026-12-19' }],
  travelInfo: [],
  guests: [{ guest_name: 'Ελένη Παπαδοπούλου', status: 'confirmed', plus_ones: 1, pass_type: 'guest_list' }],
  venueDetails: [{ address: 'ul. Kilińskiego 1, 90-001 Łódź', phone: '+48 42 000 00 00', capacity: 1200 }],
  productSiteUrl: 'https://tourvane.example',
});

export interface ExportFigures {
  ms: number;
  bytes: number;
  pages: number;
  longestWaitMs: number;
  /** How long writing the file took (one step the window waits for). */
  outputMs: number;
  /** The longest wait within each step: fonts, drawing, writing. */
  waits: Record<string, number>;
}

/** One export; `textLayer` false leaves out the searchable text and its fonts. */
async function exportOnce(textLayer: boolean): Promise<ExportFigures> {
  // The longest wait of the page's scripts, overall and per step of the export.
  const waits: Record<string, number> = {};
  let step = 'fonts';
  let longestWaitMs = 0;
  let last = performance.now();
  const probe = setInterval(() => {
    const now = performance.now();
    longestWaitMs = Math.max(longestWaitMs, now - last);
    waits[step] = Math.max(waits[step] ?? 0, now - last);
    last = now;
  }, 10);
  const started = performance.now();
  try {
    const pdf = newDaySheetPdf(textLayer ? await loadPdfFonts(html, 'normal') : null);
    step = 'drawing';
    const { pages } = await renderDaySheetInto(pdf, html, 'https://tourvane.example', undefined, { textLayer });
    step = 'writing';
    await prepareFontFiles(pdf);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const before = performance.now();
    const bytes = pdf.output('arraybuffer').byteLength;
    const outputMs = performance.now() - before;
    const ms = performance.now() - started;
    await new Promise((resolve) => setTimeout(resolve, 20));
    return { ms, bytes, pages, longestWaitMs, outputMs, waits };
  } finally {
    clearInterval(probe);
  }
}

(window as unknown as { exportDaySheet: typeof exportOnce }).exportDaySheet = exportOnce;
document.title = 'ready';
