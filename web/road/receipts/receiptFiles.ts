// Names and addresses of receipt files: what a receipt is called when it is viewed, zipped or downloaded
// from the gallery, and which addresses may be shown at all.
import { cleanFileName, fileDate, fileNameWord } from '../../documents/exports/fileNames';
import { expenseDay } from '../expenses/expenseLog';

export interface ReceiptExpense {
  vendor?: string | null;
  description?: string | null;
  expense_date?: string | null;
  date?: string | null;
  receipt_url?: string | null;
}

/** The extension of the address's path in lower case (the text after the last "." before any query), or null. */
export function addressExtension(address: string): string | null {
  const path = address.split(/[?#]/)[0];
  const last = path.split('/').pop() ?? '';
  const dot = last.lastIndexOf('.');
  return dot > 0 && dot < last.length - 1 ? last.slice(dot + 1).toLowerCase() : null;
}

/** The viewer's file name: vendor (else "receipt"), "_", the day, "." and the extension (else "pdf"). */
export const viewerFileName = (expense: ReceiptExpense): string =>
  cleanFileName(`${expense.vendor || 'receipt'}_${fileDate(expenseDay(expense)) ?? ''}`, addressExtension(expense.receipt_url ?? '') ?? 'pdf', 'receipt');

/** A name inside the "Download All" zip: day, "_", the vendor with odd characters as "_", and the extension. */
export const zipEntryName = (expense: ReceiptExpense): string =>
  cleanFileName(`${fileDate(expenseDay(expense)) ?? ''}_${fileNameWord(expense.vendor || 'receipt', '_', '._-')}`, addressExtension(expense.receipt_url ?? '') ?? 'pdf', 'receipt');

/** The gallery's download name: the description with every other character as "_", "_", the day, the extension. */
export const galleryFileName = (expense: ReceiptExpense): string =>
  cleanFileName(
    `${(expense.description || '').normalize('NFC').replace(/[^\p{L}\p{M}\p{N}]/gu, '_') || 'receipt'}_${fileDate(expenseDay(expense)) ?? ''}`,
    addressExtension(expense.receipt_url ?? '') ?? 'jpg',
    'receipt',
  );

/**
 * Whether an address may be shown, framed or opened: only web and in-memory addresses. A stored address that
 * could not be signed is record data and may hold anything (javascript:, data:, file:), so it is never used.
 */
export function isShowableAddress(address: string | null | undefined): boolean {
  if (!address) return false;
  try {
    return ['http:', 'https:', 'blob:'].includes(new URL(address).protocol);
  } catch {
    return false;
  }
}

export const isPdfAddress = (address: string): boolean => address.toLowerCase().includes('.pdf');
