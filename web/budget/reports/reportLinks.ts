// Signed links of the stored files the budget reports point at: settlements and receipts in the PDF for
// 21 days, receipts in the workbook for a year.
import { getSignedStorageUrl, SIGNED_URL_SECONDS } from '../../documents/storedFiles';
import { storageLocationOf } from '../../backend/storedFiles/storageAddress';
import type { PdfLinkSigner } from './budgetReportPdf';
import type { LinkSigner } from './budgetWorkbook';

const reason = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** A PDF link, or none when it cannot be made (the entry is then printed without one). */
export const signForPdf: PdfLinkSigner = async (reference, purpose) => {
  try {
    return await getSignedStorageUrl(reference, SIGNED_URL_SECONDS.exportedReport);
  } catch (error) {
    const what = purpose === 'settlement' ? 'Failed to generate settlement URL for income:' : 'Failed to generate receipt URL for expense:';
    console.warn('[BudgetReportPdf] ' + what, reason(error));
    return null;
  }
};

/** A workbook link: a storage address signed for a year; any other address, or a failed signing, stays as stored. */
export const signForWorkbook: LinkSigner = async (reference) => {
  if (!storageLocationOf(reference)) return reference;
  try {
    return await getSignedStorageUrl(reference, SIGNED_URL_SECONDS.keptWithRecord);
  } catch (error) {
    console.warn('[BudgetReportExcel] receipt link not signed:', reason(error));
    return reference;
  }
};
