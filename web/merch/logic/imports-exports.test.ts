// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { countryToCurrency, merchMoney } from './currencies';
import { autoItemSize, inventoryCsv, inventoryFileName, inventoryRows, nextShow, pricelistFileName, pricelistPriceText, pricelistRows } from './exports';
import { CSV_TOO_SHORT, groupImportRows, headerRoles, importStockRows, lastPricePerKey, parseMerchCsv, readPriceCell } from './merchCsv';

describe('spreadsheet import', () => {
  it('reads a stock sheet into one item with its variants, price and stock', () => {
    const rows = parseMerchCsv('Product,Size,GBP,Qty\r\nTee,S,£25.00,10\r\nTee,M,£25.00,12\r\n\r\n,,,\r\n');
    expect([...headerRoles(rows[0])]).toEqual([['name', 0], ['variant', 1], ['GBP', 2], ['stock', 3]]);
    const [tee, ...rest] = groupImportRows(rows);
    expect(rest).toEqual([]);
    expect(tee.name).toBe('Tee');
    expect(tee.variants).toEqual(['S', 'M']);
    expect(lastPricePerKey(tee.prices).map((p) => [p.variant, p.currency, p.amount.toString()])).toEqual([
      ['S', 'GBP', '25'],
      ['M', 'GBP', '25'],
    ]);
    expect(importStockRows(tee)).toEqual([{ variant: 'S', quantity: 10 }, { variant: 'M', quantity: 12 }]);
  });

  it.each(['Name,GBP\n', 'Name,GBP', ''])('a file of fewer than two rows (%j) is refused', (text) => {
    expect(() => groupImportRows(parseMerchCsv(text))).toThrow(CSV_TOO_SHORT);
  });

  it.each([
    ['£25.00', '25'],
    ['25,00', '25'],
    ['€ 19,99', '19.99'],
    ['1,250', '1250'],
    ['1,250.50', '1250.5'],
    ['-3', '-3'],
    ['free', null],
  ])('price cell %j reads %j', (cell, expected) => {
    expect(readPriceCell(cell)?.toString() ?? null).toBe(expected);
  });

  it('keeps quoted commas, doubled quotes and line breaks inside quotes', () => {
    expect(parseMerchCsv('"Tee, ""Black""",x\n"two\nlines",y')).toEqual([['Tee, "Black"', 'x'], ['two\nlines', 'y']]);
  });

  it('ignores a blank-variant quantity of an item with variants, keeps the last per variant', () => {
    const [item] = groupImportRows(parseMerchCsv('Name,Variant,Stock\nHoodie,,5\nHoodie,L,3\nHoodie,L,4'));
    expect(importStockRows(item)).toEqual([{ variant: 'L', quantity: 4 }]);
  });
});

describe('pricelist and inventory', () => {
  const prices = [
    { item_id: 'lp', variant: 'red', currency: 'GBP', amount: 20 },
    { item_id: 'lp', variant: 'blue', currency: 'GBP', amount: 22 },
    { item_id: 'tee', variant: '', currency: 'GBP', amount: 25 },
    { item_id: 'tee', variant: 'XL', currency: 'GBP', amount: 28 },
    { item_id: 'cap', variant: '', currency: 'GBP', amount: 15 },
    { item_id: 'cap2', variant: '', currency: 'GBP', amount: 15 },
    { item_id: 'cap3', variant: '', currency: 'GBP', amount: 16 },
  ];
  it.each([
    ['lp', 'GBP', 'from £ 20.00'],
    ['tee', 'GBP', '£ 25.00+'],
    ['cap', 'GBP', '£ 15.00'],
    ['cap', 'EUR', '—'],
  ])('%s in %s prints %j', (item, currency, text) => {
    expect(pricelistPriceText(item, prices, currency)).toBe(text);
  });

  it('merges rows of the same name and price only', () => {
    const rows = pricelistRows(
      [{ itemId: 'cap', printedName: 'Tee' }, { itemId: 'cap2', printedName: 'tee' }, { itemId: 'cap3', printedName: 'TEE' }, { itemId: 'lp', printedName: 'Album' }],
      prices,
      'GBP',
    );
    expect(rows.map((r) => r.itemId)).toEqual(['lp', 'cap', 'cap3']);
  });

  it.each([
    [10, 500, 14],
    [20, 500, 12],
    [400, 500, 8],
  ])('%i items in %i pt print at %i pt', (count, room, size) => {
    expect(autoItemSize(count, room)).toBe(size);
  });

  it.each([
    ['The Blue Band', 'GBP', 'The_Blue_Band-pricelist-GBP.pdf'],
    [null, 'EUR', 'pricelist-pricelist-EUR.pdf'],
  ])('pricelist of %j in %s is saved as %s', (artist, currency, name) => {
    expect(pricelistFileName(artist, currency)).toBe(name);
  });

  it.each([
    ['2026-09-03', 'b'],
    ['2026-09-02', 'a'],
    ['2027-01-01', 'a'],
  ])('on %s the next show is %s', (today, id) => {
    const dates = [{ id: 'c', date: '2026-10-01' }, { id: 'a', date: '2026-09-02' }, { id: 'b', date: '2026-09-04' }];
    expect(nextShow(dates, today)?.id).toBe(id);
  });

  it.each([
    ['Autumn Tour 2026!', 'GBP', 'csv', 'autumn-tour-2026-inventory-gbp.csv'],
    ['  ---  ', 'EUR', 'pdf', 'merch-inventory-eur.pdf'],
    [null, 'USD', 'csv', 'merch-inventory-usd.csv'],
  ] as const)('inventory of %j in %s is saved as %s', (tour, currency, extension, name) => {
    expect(inventoryFileName(tour, currency, extension)).toBe(name);
  });

  it('writes the inventory CSV with a byte-order mark and CR LF line ends', () => {
    const items = [{ id: 'tee', name: 'Tee, "Black"', variants: ['M', 'XL'] }, { id: 'cap', name: 'Cap', variants: [] }];
    const stock = [{ id: 's', item_id: 'tee', variant: 'M', starting_quantity: 40, quantity_on_hand: 28 }];
    const csv = inventoryCsv(inventoryRows(items, prices, stock, 'GBP'), 'GBP');
    const bytes = new TextEncoder().encode(csv);
    expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    expect(csv.slice(1).split('\r\n')).toEqual([
      'Item Name,Variant,Current Stock,Starting Stock,Price (£ GBP)',
      'Cap,,0,0,15.00',
      '"Tee, ""Black""",M,28,40,25.00',
      '"Tee, ""Black""",XL,0,0,28.00',
      '',
    ]);
  });
});

describe('currencies', () => {
  it.each([
    ['de', 'EUR'],
    ['Deutschland', 'GBP'],
    [' united states ', 'USD'],
    ['Switzerland', 'CHF'],
    ['jp', 'JPY'],
    ['Scotland', 'GBP'],
    [null, 'GBP'],
  ])('country %j recommends %s', (country, currency) => {
    expect(countryToCurrency(country)).toBe(currency);
  });

  it.each([
    ['24.075', 'EUR', '€ 24.08'],
    ['-4', 'EUR', '€ -4.00'],
    [5, 'CHF', 'Fr 5.00'],
    [5, 'SEK', 'SEK 5.00'],
  ])('%j %s shows as %j', (value, currency, text) => {
    expect(merchMoney(value, currency)).toBe(text);
  });
});
