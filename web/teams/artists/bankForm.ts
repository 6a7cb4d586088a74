// The bank and invoicing form: bank details go to their own backend record, invoicing details to the artist.
import type { Artist, BankDetails } from './artistTypes';
import { fieldText as text } from './typedValues';

export const BANK_FIELDS = ['bank_account_name', 'bank_sort_code', 'bank_account_number', 'bank_iban', 'bank_swift_bic'] as const;
export type BankField = (typeof BANK_FIELDS)[number];

export const INVOICING_TEXT_FIELDS = ['billing_name', 'company_number', 'vat_number', 'billing_address', 'invoice_email'] as const;

export interface InvoicingForm {
  billing_name: string;
  company_number: string;
  vat_number: string;
  billing_address: string;
  invoice_email: string;
  payment_terms_days: string;
  billing_currency: string;
}

export const BILLING_CURRENCIES = ['GBP', 'EUR', 'USD'] as const;

export function invoicingFormOf(artist: Artist): InvoicingForm {
  return {
    billing_name: text(artist.billing_name),
    company_number: text(artist.company_number),
    vat_number: text(artist.vat_number),
    billing_address: text(artist.billing_address),
    invoice_email: text(artist.invoice_email),
    payment_terms_days: text(artist.payment_terms_days),
    billing_currency: text(artist.billing_currency),
  };
}

/** Empty texts as null; payment terms as a whole number of days, at least 0 (null when empty or unreadable). */
export function invoicingChanges(form: InvoicingForm): Partial<Artist> {
  const changes: Partial<Artist> = {};
  for (const field of INVOICING_TEXT_FIELDS) changes[field] = form[field].trim() ? form[field] : null;
  const days = Number.parseInt(form.payment_terms_days.trim(), 10);
  changes.payment_terms_days = Number.isFinite(days) ? Math.max(0, days) : null;
  changes.billing_currency = (BILLING_CURRENCIES as readonly string[]).includes(form.billing_currency) ? form.billing_currency : null;
  return changes;
}

export function emptyBankDetails(artistId: string): BankDetails {
  return { artist_id: artistId, bank_account_name: '', bank_sort_code: '', bank_account_number: '', bank_iban: '', bank_swift_bic: '' };
}

/**
 * The bank record a save writes. Fields typed since the page read them win; the others keep what the
 * backend holds, so a save made while the details are masked (and not yet read) changes only what was typed.
 */
export function bankRecordToSave(stored: BankDetails | null, typed: Partial<Record<BankField, string>>, artistId: string): BankDetails {
  return { ...(stored ?? emptyBankDetails(artistId)), ...typed, artist_id: artistId };
}
