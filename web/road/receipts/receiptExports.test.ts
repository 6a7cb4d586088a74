import { describe, expect, it } from 'vitest';
import { freeZipEntryName } from '../../documents/exports/downloads';
import { csvDoneMessage, expenseCsvLines, quotedDescription } from './expenseCsv';
import { galleryFileName, isShowableAddress, viewerFileName, zipEntryName } from './receiptFiles';

describe('CSV', () => {
  it('writes the header (the eight columns readers know, then what was paid), then the lines newest first', () => {
    const lines = expenseCsvLines(
      [{ date: '2026-07-05', description: 'Merch "float"', amount: 50, currency: 'GBP' }],
      [{ id: 'e1', expense_date: '2026-07-06', category: 'per_diems', description: 'Lunch', amount: 12.5, payment_method: 'cash' }],
      new Map(),
    );
    expect(lines).toEqual([
      'Type,Date,Category,Description,Amount,Currency,Payment Method,Receipt URL,Amount Paid,Currency Paid',
      'Expense,2026-07-06,per_diems,"Lunch",-12.5,GBP,cash,,-12.5,GBP',
      'Cash Income,2026-07-05,Income,"Merch ""float""",50,GBP,Cash,,50,GBP',
    ]);
  });

  it.each([
    ['paid in GBP', { category: 'misc_expenses', amount: 25.5, payment_method: 'cash' }, 'misc_expenses,"Taxi",-25.5,GBP,cash', '-25.5,GBP'],
    ['paid in złoty by card, converted', { category: 'misc_expenses', amount: 8.72, currency: 'GBP', original_amount: 45.9, original_currency: 'PLN', exchange_rate_to_gbp: 0.19, payment_method: 'credit_card' },
      'misc_expenses,"Taxi",-8.72,GBP,credit_card', '-45.9,PLN'],
    ['with a category of its own and a method the user typed', { category: 'fuel', amount: 60, payment_method: 'other', custom_payment_method: 'Fuel card' }, 'fuel,"Taxi",-60,GBP,other', '-60,GBP'],
    ['with keys that would break the line', { category: 'a,b', amount: 1, payment_method: '=cmd' }, '"a,b","Taxi",-1,GBP,"\'=cmd"', '-1,GBP'],
  ])('an expense %s: its keys, its GBP amount, its signed link, then what it cost as paid', (_label, fields, columns, paid) => {
    const [, line] = expenseCsvLines([], [{ id: 'e1', date: '2026-07-01', description: 'Taxi', ...fields }], new Map([['e1', 'https://files.example/sign/r.jpg?token=a']]));
    expect(line).toBe('Expense,2026-07-01,' + columns + ',https://files.example/sign/r.jpg?token=a,' + paid);
  });

  it.each([
    ['Lunch', '"Lunch"'],
    ['=HYPERLINK("http://x")', '"\'=HYPERLINK(""http://x"")"'],
    ['+44 call', '"\'+44 call"'],
    ['-5 refund', '"\'-5 refund"'],
    ['@SUM(A1)', '"\'@SUM(A1)"'],
    ['Tea = 2', '"Tea = 2"'],
    [null, '""'],
  ])('description %s → %s', (description, quoted) => {
    expect(quotedDescription(description)).toBe(quoted);
  });

  it.each([[1, 'CSV downloaded — 1 row. Receipt links valid 21 days.'], [3, 'CSV downloaded — 3 rows. Receipt links valid 21 days.']])(
    '%i rows', (rows, message) => expect(csvDoneMessage(rows)).toBe(message));
});

describe('receipt file names', () => {
  const pret = { vendor: 'Pret', expense_date: '2026-07-05', receipt_url: 'https://h/storage/v1/object/public/uploads/a/IMG.JPG?x=1', description: 'Coffee & cake' };
  it.each([
    ['viewer', viewerFileName(pret), 'Pret_2026-07-05.jpg'],
    ['zip', zipEntryName({ ...pret, vendor: 'Pret à Manger!' }), '2026-07-05_Pret_à_Manger_.jpg'],
    ['zip without vendor or extension', zipEntryName({ date: '2026-07-01', receipt_url: 'https://h/r' }), '2026-07-01_receipt.pdf'],
    ['gallery', galleryFileName(pret), 'Coffee___cake_2026-07-05.jpg'],
    ['gallery without description or extension', galleryFileName({ date: '2026-07-01', receipt_url: 'https://h/r' }), 'receipt_2026-07-01.jpg'],
  ])('%s', (_name, actual, expected) => expect(actual).toBe(expected));

  it('two receipts of one vendor on one day are stored apart in the zip', () => {
    const taken = new Set<string>();
    const names = [pret, pret].map((expense) => {
      const name = freeZipEntryName(zipEntryName(expense), taken);
      taken.add(name);
      return name;
    });
    expect(names).toEqual(['2026-07-05_Pret.jpg', '2026-07-05_Pret (2).jpg']);
  });
});

it.each([
  ['https://h/x.jpg', true],
  ['http://h/x.pdf', true],
  ['blob:http://h/1234', true],
  ['javascript:alert(1)', false],
  ['data:text/html,<script>1</script>', false],
  ['file:///etc/passwd', false],
  ['uploads/receipt.jpg', false],
  ['', false],
])('address %s is showable: %s', (address, showable) => {
  expect(isShowableAddress(address)).toBe(showable);
});

describe('the internal merch marker', () => {
  it('never reaches the CSV', () => {
    const lines = expenseCsvLines(
      [{ date: '2026-12-18', description: 'Merch — Wytwórnia, 18 Dec 2026 [merch:6f1c:GBP]', amount: 120, currency: 'GBP' }],
      [{ id: 'e1', expense_date: '2026-12-18', category: 'misc_expenses', description: 'Sprzedawca 東京 [merch:Wytwórnia:2026-12-18]', amount: 20, payment_method: 'cash' }],
      new Map(),
    );
    expect(lines.join('\n')).not.toContain('[merch:');
    expect(lines).toContain('Cash Income,2026-12-18,Income,"Merch — Wytwórnia, 18 Dec 2026",120,GBP,Cash,,120,GBP');
  });
});
