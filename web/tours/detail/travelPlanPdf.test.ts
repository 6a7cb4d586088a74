import { describe, expect, it } from 'vitest';
import { diskPdfFonts } from '../../documents/pdf/testing/diskFonts';
import { buildTravelPlanPdf, travelPlanFileName } from './travelPlanPdf';

const fonts = diskPdfFonts();

describe('travel plan PDF', () => {
  it('embeds DejaVu Sans, whose glyph for the arrow is written, and starts new pages as it fills', () => {
    const plans = Array.from({ length: 40 }, (_, i) => ({
      id: String(i),
      crew_name: 'Zoë Ångström',
      travel_method: 'flight',
      departs_from: 'LHR',
      arrives_to: 'JFK',
      departs_at: `2026-06-${String(1 + (i % 5)).padStart(2, '0')}T0${i % 10}:30`,
      provider: 'British Airways',
      carrier_number: 'BA117',
      booking_ref: 'XY789Z',
      notes: i % 3 === 0 ? 'Seat 14A → aisle' : null,
    }));
    const doc = buildTravelPlanPdf('Summer Run', plans, fonts);
    const text = doc.output();
    expect(text).toContain('/FontFile2');
    expect(text).toContain('DejaVuSans');
    expect(doc.getNumberOfPages()).toBeGreaterThan(1);
    // The embedded font's to-Unicode map carries the arrow (U+2192), so it prints and copies as written.
    expect(text).toMatch(/<2192>/i);
  });

  it('names the file after the tour', () => {
    expect(travelPlanFileName('Summer Run')).toBe('Summer Run_Travel_Plan.pdf');
  });
});
