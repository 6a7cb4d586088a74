// Signed links of receipts and the files made from them: the zip of every receipt and the CSV export.
import { cleanFileName } from '../../documents/exports/fileNames';
import { downloadAsZip, saveFileBytes } from '../../documents/exports';
import { getSignedStorageUrl } from '../../documents/storedFiles';
import { csvDoneMessage, expenseCsvLines, type CsvCashEntry, type CsvExpense } from './expenseCsv';
import { isShowableAddress, zipEntryName, type ReceiptExpense } from './receiptFiles';

export const VIEW_SECONDS = 3600;
export const REPORT_SECONDS = 1814400;

/** A signed link to a stored receipt; a receipt that cannot be signed keeps its address when that is a web address. */
export async function receiptLink(address: string, seconds: number): Promise<string | null> {
  try {
    const signed = await getSignedStorageUrl(address, seconds);
    if (isShowableAddress(signed)) return signed;
  } catch (error) {
    console.warn('[Receipts] receipt sign failed for', address, error instanceof Error ? error.message : String(error));
  }
  return isShowableAddress(address) ? address : null;
}

/** A link for an export: signed, or empty (a stored address that was not signed is no link for a reader). */
export async function exportLink(address: string): Promise<string> {
  try {
    return await getSignedStorageUrl(address, REPORT_SECONDS);
  } catch (error) {
    console.warn('[Receipts] receipt sign failed for', address, error instanceof Error ? error.message : String(error));
    return '';
  }
}

export async function downloadAllReceipts(tour: { id: string; name?: string | null }, expenses: readonly ReceiptExpense[]): Promise<boolean> {
  const withReceipts = expenses.filter((expense) => expense.receipt_url);
  const items = await Promise.all(
    withReceipts.map(async (expense) => ({ url: await receiptLink(expense.receipt_url as string, VIEW_SECONDS), name: zipEntryName(expense) })),
  );
  return downloadAsZip(items, cleanFileName(`receipts_${tour.name || tour.id}`, 'zip', 'receipts'));
}

/** Builds and saves the CSV (the save dialog on the desktop, a download in a browser); answers the toast text. */
export async function exportExpensesCsv(
  tour: { name?: string | null },
  entries: readonly CsvCashEntry[],
  expenses: ReadonlyArray<CsvExpense & { receipt_url?: string | null }>,
): Promise<string> {
  const links = new Map(
    await Promise.all(expenses.filter((e) => e.receipt_url).map(async (e) => [e.id, await exportLink(e.receipt_url as string)] as const)),
  );
  const lines = expenseCsvLines(entries, expenses, links);
  const saved = await saveFileBytes(new TextEncoder().encode(lines.join('\n')), cleanFileName(`financial_report_${tour.name ?? ''}`, 'csv', 'financial_report'));
  if (!saved) throw new Error('CSV export failed');
  return csvDoneMessage(lines.length - 1);
}
