// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { csvPrompt, extractSales, matchSaleItem, readAssistantJson, salesUploadPath, sourcePlatform } from './salesImport';

const items = [
  { id: 'tee', name: 'Tour Tee', variants: ['S', 'M', 'L'] },
  { id: 'hoodie', name: 'Black Hoodie', variants: [] },
];

describe('sales import', () => {
  it.each([
    ['Tour Tee Black L', items, 'tee'],
    ['black hoodie (XL)', items, 'hoodie'],
    ['Tour Tee Black L', [{ id: 'h', name: 'Hoodie', variants: [] }], null],
    ['', items, null],
    ['Tour Tee', [], null],
  ])('%j matches %j', (text, inventory, expected) => {
    expect(matchSaleItem(text, inventory)?.id ?? null).toBe(expected);
  });

  it.each([
    ['sumup-night.csv', 'sumup'],
    ['Zettle_Report.PDF', 'zettle'],
    ['square.png', 'square'],
    ['night.CSV', 'manual'],
    ['photo.jpg', 'other'],
    ['', 'other'],
  ])('%j comes from %s', (name, platform) => {
    expect(sourcePlatform(name)).toBe(platform);
  });

  it('stores a file under a safe name', () => {
    expect(salesUploadPath('SumUp night (1).csv', 1700000000000, 'r4nd0m')).toBe('merch-sales/1700000000000-r4nd0m-SumUp_night__1_.csv');
  });

  it('puts the file between CSV markers after the instructions', () => {
    expect(csvPrompt('a,b')).toMatch(/JSON array[\s\S]*\n\nHere is the CSV content:\n<CSV>\na,b\n<\/CSV>$/);
  });

  it.each([
    ['a bare array', '[{"item":"x"}]'],
    ['a fenced array after a sentence', 'Here are the sales:\n```json\n[{"item":"x"}]\n```'],
    ['an object with sales', '{"sales":[{"item":"x"}]}'],
    ['prose around the array', 'Sure! [{"item":"x"}] Hope that helps.'],
  ])('reads %s', (_name, text) => {
    const parsed = readAssistantJson(text);
    expect(extractSales(parsed, items).map((s) => s.rawItem)).toEqual(['x']);
  });

  it('refuses an answer that holds no JSON', () => {
    expect(() => readAssistantJson('no sales here')).toThrow('Could not parse AI response as JSON. First 300 chars: no sales here');
  });

  it('merges equal lines and matches items and variants', () => {
    const line = { item: 'Tour Tee', variant: 'l', unit_price: 25, currency: 'gbp', payment_method: 'Card' };
    const sales = extractSales([{ ...line, quantity: 1 }, { ...line, quantity: 2 }, { ...line, qty: 1 }, { item: 'Poster', price: '5', quantity: 0, payment_method: 'cash' }], items);
    expect(sales.map((s) => [s.itemId, s.variant, s.quantity, s.unitPrice.toString(), s.currency, s.payment])).toEqual([
      ['tee', 'L', 4, '25', 'GBP', 'card'],
      [null, '', 1, '5', 'GBP', 'cash'],
    ]);
  });
});
