// Every PDF the app makes prints Polish, Greek and Japanese names as written: each document is built with
// the names in it and read back with a PDF text extractor (pdf.js).
import { describe, expect, it } from 'vitest';
import type { jsPDF } from 'jspdf';
import { pdfPagesText } from '../documents/pdf/testing/readPdfText';
import { buildBudgetReportPdf } from '../budget/reports/budgetReportPdf';
import { item, reportOf } from '../budget/reports/testing/reportFixture';
import { Decimal } from '../budget/money';
import { buildTourFinancialReport } from '../tours/finance/tourFinancialReport';
import { financeFigures, type FinanceInputs } from '../tours/finance/financeFigures';
import { buildExpenseReport } from '../road/receipts/expenseReportPdf';
import { nightlySheetData } from '../merch/logic/nightlySheet';
import { calcSettlement } from '../merch/logic/settlement';
import { fixtureItems, fixtureStock } from '../merch/logic/testing/inventoryFixture';
import { nightlySheetPdf } from '../merch/pdf/nightlySheetPdf';
import { pricelistPdf } from '../merch/pdf/pricelistPdf';
import { tourSummaryPdf } from '../merch/pdf/tourSummaryPdf';
import { merchTourSummaryData } from '../merch/logic/tourSummary';
import { receiptPdf } from '../merch/show/receiptPdf';
import { inventoryPdf } from '../merch/logic/inventoryExport';
import { buildTravelPlanPdf } from '../tours/detail/travelPlanPdf';
import { addTextLayer, newDaySheetPdf } from '../daysheets/export/renderDaySheet';
import { buildTodayPdf } from '../daysheets/today/todayPdf';
import { guestListPdf } from '../daysheets/guests/guestListPdf';
import { bookingPdf } from '../advancing/bookings/bookingPdf';
import { diskPdfFonts } from '../documents/pdf/testing/diskFonts';
import { PRINTED_NAMES, squeezed } from '../documents/pdf/testing/printedNames';

const { polish, greek, japanese, route } = PRINTED_NAMES;
// Cut to the names as the app cuts fonts to a document's texts (the builders' own words come with every cut).
const fonts = diskPdfFonts({ cjk: true, text: Object.values(PRINTED_NAMES).join(' ') });
const tour = { id: 'tour-1', name: route, artist_name: polish } as never;
const none: FinanceInputs = { salaries: [], accommodations: [], busExpenses: [], otherLines: [], expenses: [], incomes: [], commissionPercent: 0 };
const expenses = [
  { id: 'e1', tour_id: 'tour-1', expense_date: '2027-01-12', category: 'misc_expenses', description: greek, amount: 8.72, currency: 'GBP', original_amount: 45.9, original_currency: 'PLN', payment_method: 'cash' },
  { id: 'e2', tour_id: 'tour-1', expense_date: '2027-01-20', category: 'misc_expenses', description: japanese, amount: 20, currency: 'GBP', payment_method: 'card' },
] as never[];
const financeInputs: FinanceInputs = { ...none, otherLines: [{ id: 'l1', total_cost: 100, category: 'misc_expenses', description: japanese } as never], expenses };
const night = [{ item_id: 'tee', variant: 'M', quantity: 1, unit_price: 25, currency: 'GBP', payment_method: 'card' }];
const header = { artistName: polish, tourName: route, venue: japanese, dateText: greek };

const documents: Array<[string, () => Promise<jsPDF> | jsPDF]> = [
  ['budget summary', () => buildBudgetReportPdf({ ...reportOf({ lines: { budgetItems: [item(japanese, 'misc_expenses', { total_cost: 10 }), item(greek, 'misc_expenses', { total_cost: 5 })] } }), artistName: polish }, { includeRouting: false, sign: async () => null, fonts })],
  ['financial report', () => buildTourFinancialReport({ tour: { ...(tour as object), name: `${route} ${greek}` } as never, inputs: financeInputs, figures: financeFigures(financeInputs), expenses, incomes: [] }, fonts)],
  ['expense report', () => buildExpenseReport({ ...(tour as object), name: `${route} ${polish}` } as never, [], expenses, new Map(), fonts)],
  ['merch nightly sheet', () => nightlySheetPdf({ sheet: nightlySheetData(night, [], fixtureItems, fixtureStock, 100), header, settlement: calcSettlement(night, [], [], null), logo: null, now: new Date(), fonts })],
  ['merch pricelist', () => pricelistPdf({ rows: [{ itemId: 'x', printedName: japanese }, { itemId: 'y', printedName: greek }], prices: [], currency: 'GBP', artistName: polish, subtitle: route, logo: null, note: null, itemSize: 'auto', fonts })],
  ['merch tour summary', () => tourSummaryPdf({ summary: merchTourSummaryData({ dates: [{ id: 'd1', date: '2027-01-20', venue_name: japanese }], sales: [], concessions: [], fees: [], items: fixtureItems, stock: fixtureStock, processor: null }), tourName: `${route} ${greek}`, artistName: polish, logo: null, today: new Date(), fonts })],
  ['merch receipt', () => receiptPdf({ type: 'customer_sale', artistName: polish, logo: null, tourName: route, venue: japanese, showDate: '2027-01-20', showDateText: greek, issuedAt: new Date(), name: greek, contact: null, description: japanese, amount: '25.00', currency: 'GBP', signatures: { issuer: null, recipient: null } }, fonts)],
  ['merch inventory', () => inventoryPdf([{ itemName: japanese, variant: greek, current: 3, starting: 5, price: Decimal.from(25) }, { itemName: polish, variant: '', current: 1, starting: 1, price: null }], 'GBP', route, new Date(), fonts)],
  ['travel plan', () => buildTravelPlanPdf(route, [{ id: 'p1', crew_name: polish, travel_method: 'flight', departs_from: greek, arrives_to: japanese, departs_at: '2027-01-19T10:00:00Z' }], fonts)],
  ['day sheet text layer', () => {
    const pdf = newDaySheetPdf(fonts);
    addTextLayer(pdf, [polish, greek, japanese, route].map((text, n) => ({ text, left: 20, top: 40 + n * 30, height: 20 })), 1);
    return pdf;
  }],
  ['Today', () => buildTodayPdf({ dateText: greek, day: { name: japanese, city: '東京' }, venue: { address: route }, schedule: [{ start_time: '19:00', title: polish }], stays: [], contacts: [{ name: greek, role: 'Promoter' }], approvedGuests: 0 }, fonts)],
  ['guest list', () => guestListPdf({ guests: [{ guest_name: japanese, status: 'approved' }, { guest_name: greek, status: 'approved' }] as never, tourName: route, dayName: polish, dayDate: '', totals: { approved: 2, pending: 0, denied: 0, total: 2 } as never, limit: 0, exportedAt: '' }, fonts)],
  ['advance bookings', () => bookingPdf([{ id: 'h', tour_id: 'tour-1', booking_type: 'hotel', booking_date: '2027-01-20', property_name: japanese, check_in_date: '2027-01-20', check_out_date: '2027-01-21', notes: greek } as never], null, { artistName: polish, tourName: route }, fonts)],
];

describe('every PDF prints names as written', () => {
  it.each(documents)('%s', async (_name, build) => {
    const text = squeezed((await pdfPagesText(await build())).flat().join(''));
    // The pricelist prints the artist's name in capitals.
    const shown = _name === 'merch pricelist' ? [polish.toLocaleUpperCase(), greek, japanese] : [polish, greek, japanese];
    for (const name of shown) expect(text).toContain(squeezed(name));
  });
});
