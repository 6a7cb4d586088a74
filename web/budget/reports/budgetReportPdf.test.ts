import { describe, expect, it } from 'vitest';
import { buildBudgetReportPdf } from './budgetReportPdf';
import { budgetPdfFileName } from './reportFileNames';
import { item, type LooseSources, reportOf } from './testing/reportFixture';
import { pdfPagesText } from '../../documents/pdf/testing/readPdfText';
import { diskPdfFonts } from '../../documents/pdf/testing/diskFonts';

const noLinks = async () => null;
const now = new Date('2025-07-01T18:30:00Z');

async function pagesOf(sources: LooseSources, includeRouting = false): Promise<string[][]> {
  return pdfPagesText(await buildBudgetReportPdf(reportOf(sources), { includeRouting, sign: noLinks, now, fonts: diskPdfFonts() }));
}
const allText = (pages: string[][]) => pages.flat();

const eurIncome = { id: 'i', tour_id: 'tour-1', date: '2025-06-02', description: 'Paris', currency: 'EUR', exchange_rate_to_gbp: 0.85, guaranteed_amount: 10000, amount_gbp: 8500, guaranteed_amount_gbp: 8500, guaranteed_net_gbp: 6757.5, agent_commission_rate: 10, withholding_tax_rate: 15 };

describe('the budget report PDF', () => {
  it.each([
    [10.999, '£10.99'],
    [19.99, '£19.99'],
    [-0.001, '-£0.01'],
  ])('a line of %s is printed %s', async (total, printed) => {
    const text = allText(await pagesOf({ lines: { budgetItems: [item('Taxi', 'misc_expenses', { unit_cost: total, total_cost: total })] } }));
    expect(text).toContain(printed);
  });

  it('without income there is no income schedule; the last page ends with the artist and no page numbers', async () => {
    const pages = await pagesOf({});
    const text = allText(pages);
    expect(text).not.toContain('Income Schedule');
    expect(text).toEqual(expect.arrayContaining(['Breakdown', 'Budget Breakdown', 'Budget Schedule', 'Cash Tracker', 'Expense Tracker', 'No items added yet', 'No expenses recorded']));
    expect(pages.at(-1)?.at(-1)).toBe('Generated from Tourvane • Nova');
    expect(text.filter((t) => /^Page \d|^\d+ of \d+$/.test(t))).toEqual([]);
    expect(text).toContain('Generated on 1 July 2025 at ' + now.toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit', hour12: false }));
  });

  it('an entry in EUR at 0.85 switches the income details to the foreign layout and lists the rate used', async () => {
    const text = allText(await pagesOf({ incomes: [eurIncome] }));
    expect(text).toEqual(expect.arrayContaining(['Income Schedule', 'Income Details', 'Ccy', 'Local Amt', 'Rate', '10,000.00', '0.8500', '1 EUR = £0.8500', 'Deductions Breakdown', '-£850.00', '-£1,275.00']));
  });

  it('an entry in GBP keeps the plain layout', async () => {
    const text = allText(await pagesOf({ incomes: [{ ...eurIncome, currency: 'GBP', exchange_rate_to_gbp: 1 }] }));
    expect(text).toContain('Income Details');
    expect(text).not.toContain('Ccy');
    expect(text).not.toContain('EXCHANGE RATES USED:');
  });

  it.each([
    [false, false],
    [true, true],
  ])('with "Include routing page" %s the routing page is there: %s', async (include, shown) => {
    const pages = await pagesOf({ showDates: [{ id: 'd', tour_id: 'tour-1', date: '2025-06-02', name: 'O2 Academy', city: 'Leeds', country: 'UK', day_type: 'show_day' }] }, include);
    expect(allText(pages).includes('Routing')).toBe(shown);
    if (shown) expect(pages.at(-1)).toEqual(expect.arrayContaining(['O2 Academy', 'Leeds, UK', 'Show Day', 'Generated from Tourvane • Nova']));
  });

  it('counts every card payment method under "Card Expenses" and shows "-" for an expense without an original currency', async () => {
    const expenses = [
      { id: 'a', tour_id: 'tour-1', amount: 10, payment_method: 'credit_card', vendor: 'Shell', expense_date: '2025-06-01' },
      { id: 'b', tour_id: 'tour-1', amount: 5, payment_method: 'company_card', vendor: 'Tesco', currency: 'EUR', exchange_rate_to_gbp: 0.85, expense_date: '2025-06-02' },
      { id: 'c', tour_id: 'tour-1', amount: 2, payment_method: 'cash', vendor: 'Kiosk', expense_date: '2025-06-03' },
    ];
    const page = (await pagesOf({ expenses })).find((p) => p.includes('Expense Tracker')) ?? [];
    expect(page.slice(page.indexOf('TOTAL EXPENSES'), page.indexOf('TOTAL EXPENSES') + 6)).toEqual(['TOTAL EXPENSES', '£17.00', 'CASH EXPENSES', '£2.00', 'CARD EXPENSES', '£15.00']);
    const tesco = page.indexOf('Tesco');
    expect(page.slice(tesco, tesco + 5)).toEqual(['Tesco', 'company card', '-', '-', '£5.00']);
  });

  it('fails with the page message while the budget has not loaded', async () => {
    await expect(buildBudgetReportPdf(null, { includeRouting: true, sign: noLinks })).rejects.toThrow('Budget data is not available. Please wait for data to load.');
  });

  it.each([
    ['Summer Run', 'Summer Run - Budget Summary.pdf'],
    ['', 'Budget Summary.pdf'],
  ])('tour %s is saved as %s', (tour, name) => expect(budgetPdfFileName(tour)).toBe(name));
});
