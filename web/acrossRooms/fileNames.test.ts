import { describe, expect, it } from 'vitest';
import { exportFileName as bookingsFileName } from '../advancing/bookings/bookingExportRows';
import { backupFileName } from '../budget/recovery/recoveryRules';
import { budgetPdfFileName, workbookFileName } from '../budget/reports/reportFileNames';
import { dayFileName, daysFileName } from '../daysheets/export/exportFileName';
import { guestFileName } from '../daysheets/guests/guestRules';
import { todayPdfFileName } from '../daysheets/today/todayRules';
import { inventoryFileName, pricelistFileName } from '../merch/logic/exports';
import { nightlySheetFileName } from '../merch/logic/nightlySheet';
import { tourSummaryFileName } from '../merch/logic/tourSummary';
import { receiptFileName } from '../merch/show/receiptPdf';
import { riderPdfFileName } from '../riders/pdf/riderPdfText';
import { viewerFileName, zipEntryName } from '../road/receipts/receiptFiles';
import { exportFileName as calendarFileName } from '../tours/calendar/calendarExport';
import { travelPlanFileName } from '../tours/detail/travelPlanPdf';
import { cleanFileName, exportFileName, fileDate, fileExtension, MAX_FILE_NAME_BYTES, sanitiseFileName } from '../documents/exports/fileNames';
import { filterForFileName } from '../documents/exports/nativeSave';

const bytes = (text: string) => new TextEncoder().encode(text).length;

describe('export file names', () => {
  it.each([
    ['Tour: A/B*C', 'Tour- A-B-C'],
    ['a\\b?c"d<e>f|g', 'a-b-c-d-e-f-g'],
    ['Plain name.pdf', 'Plain name.pdf'],
    ['Café été.xlsx', 'Café été.xlsx'],
  ])('%j is cleaned to %j', (name, expected) => {
    expect(sanitiseFileName(name)).toBe(expected);
  });

  it.each([
    [['The Band', 'World Tour 2027', 'O2: Arena', '2027-05-01'], 'pdf', 'The Band - World Tour 2027 - O2- Arena - 2027-05-01.pdf'],
    [['AC/DC', 'Power Up', null, '2027/05/01'], 'xlsx', 'AC-DC - Power Up - 2027-05-01.xlsx'],
    [['  ', undefined], 'csv', 'export.csv'],
    [['Who?', 'Tour "Live"', 'Venue <1>', '01|02'], 'pdf', 'Who- - Tour -Live- - Venue -1- - 01-02.pdf'],
  ] as const)('parts %j make %j', (parts, extension, expected) => {
    expect(exportFileName([...parts], extension)).toBe(expected);
  });

  it.each([
    ['report.final.PDF', 'PDF', { name: 'PDF', extensions: ['pdf'] }],
    ['archive.zip', 'zip', { name: 'ZIP', extensions: ['zip'] }],
    ['README', 'README', { name: 'README', extensions: ['readme'] }],
  ])('%j has extension %j and filter %j', (name, extension, filter) => {
    expect(fileExtension(name)).toBe(extension);
    expect(filterForFileName(name)).toEqual(filter);
  });

  it.each([
    ['path and shell characters', 'AC/DC: Live? <Arena> "2027" | *', 'AC-DC- Live- -Arena- -2027- - -.pdf'],
    ['letters of every script', 'Été à Köln – 東京 Ōsaka', 'Été à Köln – 東京 Ōsaka.pdf'],
    ['decomposed accents joined', 'Cafe\u0301 Zu\u0308rich', 'Café Zürich.pdf'],
    ['runs of blanks, tabs and line breaks', '  Summer \t Run\n\n2026\u00a0 ', 'Summer Run 2026.pdf'],
    ['control characters', 'Tour\u0000Name\u0007\u001b', 'Tour Name.pdf'],
    ['leading dots (a hidden file) and trailing dots', '..Tour. .', 'Tour.pdf'],
    ['nothing left', '  . ', 'Budget Summary.pdf'],
    ['no stem at all', null, 'Budget Summary.pdf'],
    ['a Windows device name', 'CON', 'CON_.pdf'],
  ])('%s: %j is saved as %j', (_fault, stem, expected) => {
    expect(cleanFileName(stem, 'pdf', 'Budget Summary')).toBe(expected);
  });

  it.each([
    ['Latin', 'a'.repeat(300), 'a'.repeat(MAX_FILE_NAME_BYTES - 4) + '.pdf'],
    ['Japanese (three bytes a letter)', '東'.repeat(100), '東'.repeat(65) + '.pdf'],
    ['emoji, never split in half', '🎸'.repeat(60), '🎸'.repeat(49) + '.pdf'],
    ['a cut that would end in a blank', 'a'.repeat(195) + ' bcd', 'a'.repeat(195) + '.pdf'],
  ])('a long %s name is bounded and keeps its extension', (_script, stem, expected) => {
    const name = cleanFileName(stem, 'pdf', 'export');
    expect(name).toBe(expected);
    expect(bytes(name)).toBeLessThanOrEqual(MAX_FILE_NAME_BYTES);
  });

  it.each([
    ['2025-06-14', '2025-06-14'],
    ['2025-06-14T19:30:00+02:00', '2025-06-14'],
    ['2025/06/14', '2025-06-14'],
    [new Date(2025, 5, 14, 23, 30), '2025-06-14'],
    [new Date('not a date'), null],
    ['', null],
    [null, null],
  ] as const)('the date %j is written %j', (value, expected) => {
    expect(fileDate(value)).toBe(expected);
  });
});

describe('every export names its file under the one rule', () => {
  it.each([
    ['day sheet, as its Part names it', dayFileName({ name: 'Brudenell Social Club', date: '2025-06-14' }, 'A', 'T'), 'Brudenell Social Club - 2025-06-14.pdf'],
    ['day sheet with a stored instant and loose blanks', dayFileName({ name: '  The   Lexington ', date: '2025-06-14T00:00:00+00:00' }, 'A', 'T'), 'The Lexington - 2025-06-14.pdf'],
    ['day sheet without a name and a blank artist', dayFileName({ name: '  ', date: '2025-06-14' }, ' ', null), 'Artist - Tour - 2025-06-14.pdf'],
    ['several day sheets', daysFileName('Sigur Rós', 'Ísland: Vor'), 'Sigur Rós - Ísland- Vor - Day Sheets.pdf'],
    ['today sheet kept "/" in the name', todayPdfFileName('Zénith / Paris', '2025-06-14'), 'Today - Zénith - Paris - 2025-06-14.pdf'],
    ['guest list of any length', guestFileName('Tour', 'x'.repeat(300), 'csv'), ('Guest_List_Tour_' + 'x'.repeat(300)).slice(0, MAX_FILE_NAME_BYTES - 4) + '.csv'],
    ['budget summary kept "/" and ":"', budgetPdfFileName('AC/DC: Live'), 'AC-DC- Live - Budget Summary.pdf'],
    ['budget summary without a tour', budgetPdfFileName('  '), 'Budget Summary.pdf'],
    ['budget workbook kept "/" in the scenario', workbookFileName('Run', 'Plan A/B'), 'Run - Budget (Plan A-B).xlsx'],
    ['budget backup kept the time\'s ":"', backupFileName('t1', new Date('2026-03-01T10:00:00.000Z')), 'budget-backup-t1-2026-03-01T10-00-00.000Z.json'],
    ['travel plan kept "/"', travelPlanFileName('Europe 2027/28'), 'Europe 2027-28_Travel_Plan.pdf'],
    ['rider kept "/"', riderPdfFileName('AC/DC'), 'AC-DC_Rider.pdf'],
    ['bookings kept ":"', bookingsFileName({ artistName: 'Björk', tourName: 'Live: 2027' }, 'pdf'), 'Björk - Live- 2027 Bookings.pdf'],
    ['calendar with stored instants', calendarFileName('2025-03-01T00:00:00Z', '2025-03-31'), 'Calendar_2025-03-01_to_2025-03-31.xlsx'],
    ['merch summary dropped accented letters', tourSummaryFileName('Été / Hiver'), 'merch-tour-summary-Été_Hiver.pdf'],
    ['merch pricelist dropped Japanese', pricelistFileName('東京事変', 'JPY'), '東京事変-pricelist-JPY.pdf'],
    ['merch inventory dropped accented letters', inventoryFileName('Été Tour', 'EUR', 'csv'), 'été-tour-inventory-eur.csv'],
    ['merch nightly sheet kept the stored instant', nightlySheetFileName('Tour', '2026-09-02T00:00:00Z', 'Köln Arena'), 'merch-Tour-2026-09-02-Köln_Arena.csv'],
    ['merch receipt', receiptFileName({ type: 'seller_payment', tourName: 'Tour', showDate: '2026-09-02', venue: 'Ōsaka Hall' }), 'seller-payment-Tour-2026-09-02-Ōsaka_Hall.pdf'],
    ['receipt viewer kept "/" of the vendor', viewerFileName({ vendor: 'Pret/Manger', expense_date: '2026-07-05' }), 'Pret-Manger_2026-07-05.pdf'],
    ['receipt in the zip dropped accented letters', zipEntryName({ vendor: 'Café Zürich', expense_date: '2026-07-05' }), '2026-07-05_Café_Zürich.pdf'],
  ])('%s', (_export, name, expected) => {
    expect(name).toBe(expected);
  });
});

