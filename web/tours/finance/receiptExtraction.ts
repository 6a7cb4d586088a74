// Reading a stored receipt into the tour expense form: the shape of data the assistant is asked for, and which
// of the form's fields an answer replaces.
import { EXPENSE_CURRENCIES } from '../../budget/expenses/expenseCurrencies';
import type { TourExpenseFormValues } from './tourExpenseRecord';

export const RECEIPT_EXTRACTION_SCHEMA = {
  type: 'object',
  properties: {
    date: { type: 'string', description: 'Date in YYYY-MM-DD format' },
    description: { type: 'string', description: 'Merchant or vendor name' },
    amount_net: { type: 'number', description: 'Net amount excluding VAT' },
    vat_amount: { type: 'number', description: 'VAT amount' },
    currency: {
      type: 'string',
      description:
        'Three-letter ISO 4217 currency code. Look for the currency symbol (£, $, €, ¥) or the code printed on the receipt and ' +
        'match it exactly. Do NOT default to EUR for European receipts: many European countries use their own currency.',
    },
    location: { type: 'string', description: 'Location or city if visible' },
  },
} as const;

const KNOWN_CURRENCIES = new Set(EXPENSE_CURRENCIES.map((c) => c.code));

const given = (value: unknown): string | null => {
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  if (typeof value === 'string' && value.trim()) return value.trim();
  return null;
};

/**
 * The fields a successful extraction ({status: "success", output}) gives, or null for any other answer. A
 * currency replaces the form's only when it is one the form offers.
 */
export function extractedFields(answer: unknown): Partial<TourExpenseFormValues> | null {
  const { status, output } = (answer ?? {}) as { status?: unknown; output?: unknown };
  if (status !== 'success' || !output || typeof output !== 'object') return null;
  const data = output as Record<string, unknown>;
  const fields: Partial<TourExpenseFormValues> = {};
  const take = (key: keyof TourExpenseFormValues, value: unknown) => {
    const found = given(value);
    if (found !== null) fields[key] = found;
  };
  take('date', data.date);
  take('description', data.description);
  take('netAmount', data.amount_net);
  take('vatAmount', data.vat_amount);
  take('location', data.location);
  const currency = given(data.currency)?.toUpperCase();
  if (currency && KNOWN_CURRENCIES.has(currency)) fields.currency = currency;
  return fields;
}

/** Pictures (iPhone HEIC photos too) and PDFs; other dropped files are not receipts. */
export const isReceiptFile = (file: { name: string; type: string }): boolean =>
  file.type.startsWith('image/') || file.type === 'application/pdf' || /\.(pdf|heic|heif)$/i.test(file.name);
