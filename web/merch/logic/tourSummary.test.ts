// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { fixtureItems as items, fixtureStock as stock } from './testing/inventoryFixture';
import { attendanceText, merchTourSummaryData, showColumnHead, showGroups, showNamesLines, summaryDateRange, tourSummaryFileName, type SummaryShow } from './tourSummary';

const dates: SummaryShow[] = [
  { id: 'd2', date: '2026-09-04', venue_name: 'Academy', attendance: 500 },
  { id: 'travel', date: '2026-09-03', day_type: 'travel_day' },
  { id: 'd1', date: '2026-09-02', venue_name: 'Roundhouse', attendance: 700 },
  { id: 'd3', date: '2026-10-20', name: 'Barrowland night' },
];

function summary() {
  return merchTourSummaryData({
    dates,
    sales: [
      { tour_date_id: 'd1', item_id: 'tee', variant: 'm', quantity: 2, unit_price: 25, currency: 'GBP', payment_method: 'card' },
      { tour_date_id: 'd2', item_id: 'tee', variant: 'M', quantity: 1, unit_price: 25, currency: 'GBP', payment_method: 'cash' },
      { tour_date_id: 'd2', item_id: 'lp', quantity: 1, unit_price: 20.1, currency: 'EUR', payment_method: 'card' },
      { tour_date_id: 'd3', item_id: 'gone', item_name_raw: 'Poster', quantity: 3, unit_price: 5, currency: 'GBP', payment_method: 'cash' },
    ],
    concessions: [{ structure: 'percentage', percentage: 10 }],
    fees: [{ seller_name: 'Sam', flat_amount: 40, flat_currency: 'GBP' }],
    items,
    stock,
    processor: null,
  });
}

describe('merch tour summary', () => {
  it('counts units per item, variant and show, with start stock, takings per currency and the settlement', () => {
    const s = summary();
    expect(s.shows.map((d) => d.id)).toEqual(['d1', 'd2', 'd3']);
    expect(s.rows.map((r) => [r.name, r.variant, r.start, Object.fromEntries(r.sold), r.total])).toEqual([
      ['LP', '', 10, { d2: 1 }, 1],
      ['Poster', '', null, { d3: 3 }, 3],
      ['Tour Tee', 'L', 20, {}, 0],
      ['Tour Tee', 'M', 20, { d1: 2, d2: 1 }, 3],
    ]);
    expect([...s.takings].map(([c, t]) => [c, t.card.toString(), t.cash.toString(), t.gross.toString()])).toEqual([
      ['GBP', '50', '40', '90'],
      ['EUR', '20.1', '0', '20.1'],
    ]);
    expect(s.totalUnits).toBe(7);
    expect([...s.settlement.netByCurrency].map(([c, v]) => [c, v.toString()])).toEqual([
      ['GBP', '41'],
      ['EUR', '18.09'],
    ]);
    expect(attendanceText(s)).toBe('Attendance: 1200 (Roundhouse 700, Academy 500 – none logged for Barrowland night)');
  });

  it('without any attendance logged there is no attendance line', () => {
    const s = merchTourSummaryData({ dates: [{ id: 'x', date: '2026-01-01' }], sales: [], concessions: [], fees: [], items: [], stock: [], processor: null });
    expect(attendanceText(s)).toBeNull();
  });

  it.each([
    [[{ id: 'a', date: '2026-09-02' }], '2 September 2026'],
    [[{ id: 'a', date: '2026-09-02' }, { id: 'b', date: '2026-10-20' }], '2 Sep – 20 Oct 2026'],
    [[], ''],
  ])('shows %j run %j', (shows, text) => {
    expect(summaryDateRange(shows)).toBe(text);
  });

  it('groups shows by eight and heads each column with its day, month and venue', () => {
    expect(showGroups([...'abcdefghijk']).map((g) => g.join(''))).toEqual(['abcdefgh', 'ijk']);
    expect(showColumnHead({ id: 'a', date: '2026-09-02', venue_name: 'Roundhouse' })).toBe('02/09\nRoundhouse');
    expect(showColumnHead({ id: 'a', date: '2026-11-20' })).toBe('20/11\nShow');
  });

  it.each([
    [['A', 'B', 'C'], 3, ['A · B', 'C']],
    [['A', 'B', 'C', 'D', 'E'], 2, ['A · B', 'C · + 2 more…']],
  ])('names %j cut to %i lines of two names read %j', (names, maxLines, expected) => {
    // Two entries per line: a stand-in for wrapping to half the page width.
    const wrap = (text: string) => {
      const parts = text.split(' · ');
      const out: string[] = [];
      for (let i = 0; i < parts.length; i += 2) out.push(parts.slice(i, i + 2).join(' · '));
      return out;
    };
    expect(showNamesLines(names, wrap, maxLines)).toEqual(expected);
  });

  it.each([
    ['Autumn Tour 2026!', 'merch-tour-summary-Autumn_Tour_2026_.pdf'],
    ['Été / Hiver', 'merch-tour-summary-Été_Hiver.pdf'],
  ])('the summary of %j is saved as %s', (tourName, fileName) => {
    expect(tourSummaryFileName(tourName)).toBe(fileName);
  });
});
