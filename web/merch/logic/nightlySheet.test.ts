// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { nightlySheetCsv, nightlySheetData, nightlySheetFileName } from './nightlySheet';
import { fixtureItems as items, fixtureStock as stock } from './testing/inventoryFixture';

describe('nightly sales sheet', () => {
  it('groups sales, places stock once per row and lists unsold inventory', () => {
    const sheet = nightlySheetData(
      [
        { item_id: 'tee', variant: 'm', quantity: 2, unit_price: 25, currency: 'GBP', payment_method: 'card' },
        { item_id: 'tee', variant: 'M', quantity: 1, unit_price: 25, currency: 'GBP', payment_method: 'cash' },
        { item_id: 'tee', variant: 'M', quantity: 1, unit_price: 28, currency: 'EUR', payment_method: 'card' },
        { item_id: 'gone', item_name_raw: 'Poster', quantity: 1, unit_price: 5, currency: 'GBP', payment_method: 'cash' },
      ],
      [{ item_id: 'tee', variant: 'M', delta: -1 }, { item_id: 'lp', variant: '', delta: -2 }],
      items,
      stock,
      300,
    );
    expect(
      sheet.rows.map((r) => [r.name, r.variant, r.currency, r.unitPrice?.toFixed(2) ?? null, r.units, r.card.toString(), r.cash.toString(), r.comped, r.start, r.end, r.notInInventory]),
    ).toEqual([
      ['Poster', '', 'GBP', '5.00', 1, '0', '5', null, null, null, true],
      ['Tour Tee', 'M', 'EUR', '28.00', 1, '28', '0', 1, 20, 15, false],
      ['Tour Tee', 'M', 'GBP', '25.00', 3, '50', '25', null, null, null, false],
      ['LP', '', null, null, 0, '0', '0', 2, 12, 10, false],
      ['Tour Tee', 'L', null, null, 0, '0', '0', 0, 18, 18, false],
    ]);
    expect([sheet.unitsSold, sheet.unitsComped, sheet.attendance]).toEqual([5, 3, 300]);
    expect(sheet.spendPerHead.get('GBP')?.toFixed(2)).toBe('0.27');
  });

  it('lists every row of an empty night with its on-hand as start and end, comps in the start', () => {
    const sheet = nightlySheetData([], [{ item_id: 'lp', delta: -1 }], items, stock, null);
    expect(sheet.rows.map((r) => [r.name, r.variant, r.start, r.end])).toEqual([
      ['LP', '', 11, 10],
      ['Tour Tee', 'M', 15, 15],
      ['Tour Tee', 'L', 18, 18],
    ]);
  });

  it('writes the CSV with LF lines and the settlement', () => {
    const sales = [{ item_id: 'lp', quantity: 2, unit_price: 20, currency: 'GBP', payment_method: 'card' }];
    const csv = nightlySheetCsv(nightlySheetData(sales, [], items, stock, null), { artistName: 'The Blue Band', tourName: 'Autumn', venue: 'Roundhouse', dateText: '' }, {
      sales,
      concessions: [{ structure: 'percentage', percentage: 10 }],
      fees: [],
      processor: null,
    });
    const lines = csv.split('\n');
    expect(lines.slice(0, 7)).toEqual(['The Blue Band', 'Merch nightly sales sheet', 'Tour,Autumn', 'Venue,Roundhouse', 'Date,—', '', 'Item,Variant,Unit price,Qty sold,Comped,Card sale,Cash sale,Start stock,End stock']);
    expect(lines[7]).toBe('LP,,£ 20.00,2,0,£ 40.00,£ 0.00,12,10');
    expect(lines.slice(-9)).toEqual([
      'Concessions / venue cut',
      'Venue cut (10% of GBP gross),£ 4.00',
      '',
      'Seller fees',
      '(none logged)',
      '',
      'NET SETTLEMENT',
      'Currency,Gross,Venue cut,Seller fees,Net',
      'GBP,£ 40.00,£ 4.00,£ 0.00,£ 36.00',
    ]);
    expect(nightlySheetFileName('Autumn Tour!', '2026-09-02', 'The Roundhouse')).toBe('merch-Autumn_Tour_-2026-09-02-The_Roundhouse.csv');
  });
});
