// Printing a cash receipt, when it is issued and again later from the night's list: the saved record, the
// artist's logo and the signatures, saved as a PDF. The night's list re-prints without the signatures.
import { toDecimal } from '../../budget/money';
import type { PdfDocument } from '../../documents/exports';
import type { ShowDateRecord } from '../merchData';
import { loadPdfImage, readArtistBrand, type ArtistBrand } from '../pdf/artistBrand';
import { longShowDate } from '../shared/merchText';
import { receiptFileName, receiptPdf, type ReceiptPrint } from './receiptPdf';
import type { MerchCashReceipt } from './showData';
import { pdfFontsFor } from '../../documents/pdf/fontedPdf';

export interface ReceiptContext {
  tour: { name?: string | null; artist_id?: string | null; artist_name?: string | null };
  date: ShowDateRecord;
}

/** What a saved receipt prints. */
export function receiptPrintOf(receipt: MerchCashReceipt, { tour, date }: ReceiptContext, brand: ArtistBrand, signatures: ReceiptPrint['signatures']): ReceiptPrint {
  return {
    type: receipt.receipt_type === 'seller_payment' ? 'seller_payment' : 'customer_sale',
    artistName: brand.name || null,
    logo: brand.logo,
    tourName: tour.name ?? null,
    venue: date.venue_name || date.name || null,
    showDate: date.date ?? null,
    showDateText: longShowDate(date.date),
    issuedAt: receipt.issued_at ? new Date(receipt.issued_at) : new Date(),
    name: receipt.recipient_name || null,
    contact: receipt.recipient_contact || null,
    description: receipt.description || null,
    amount: toDecimal(receipt.amount ?? 0).toFixed(2),
    currency: receipt.currency || 'GBP',
    signatures,
  };
}

/**
 * Prints a receipt and hands it to `save`; answers what `save` answers (false when the user cancelled).
 * Signatures given as data addresses are used as they are; stored ones are read, and one that cannot be read
 * leaves its box empty rather than failing the receipt.
 */
export async function printReceipt(
  receipt: MerchCashReceipt,
  context: ReceiptContext,
  save: (doc: PdfDocument, fileName: string) => Promise<boolean>,
  drawn: ReceiptPrint['signatures'] | null = null,
): Promise<boolean> {
  const stored = async (reference: string | null | undefined) => (await loadPdfImage(reference))?.data ?? null;
  const [brand, issuer, recipient] = await Promise.all([
    readArtistBrand(context.tour),
    drawn ? drawn.issuer : stored(receipt.issuer_signature_url),
    drawn ? drawn.recipient : stored(receipt.recipient_signature_url),
  ]);
  const print = receiptPrintOf(receipt, context, brand, { issuer, recipient });
  return save(receiptPdf(print, await pdfFontsFor(print)), receiptFileName(print));
}
