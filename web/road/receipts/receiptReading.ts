// What the model read from a receipt, and how a reading fills the expense form: the model's answer is taken
// apart here (fenced or bare JSON), and each form field takes the reading's value or the caller's default.
import { stripCodeFences } from '../../backend/integrations/directAssistant';

export interface ReceiptReading {
  date?: unknown;
  merchant_name?: unknown;
  category?: unknown;
  payment_method?: unknown;
  net_amount?: unknown;
  amount?: unknown;
  vat_amount?: unknown;
  total_amount?: unknown;
  currency?: unknown;
  description?: unknown;
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * The reading in the assistant function's answer: its `text` with every code fence removed and parsed, or,
 * when the answer has no text, the answer itself. An `error` answer, unparsable text or anything but a JSON
 * object gives no reading.
 */
export function readingOfAnswer(answer: unknown): ReceiptReading | null {
  if (!isRecord(answer)) return null;
  if (typeof answer.text === 'string') {
    try {
      const parsed: unknown = JSON.parse(stripCodeFences(answer.text));
      return isRecord(parsed) ? parsed : null;
    } catch {
      return null;
    }
  }
  if ('error' in answer) return null;
  return answer;
}

export interface ReceiptPrefill {
  date: string;
  name: string;
  category: string;
  paymentMethod: string;
  netAmount: string;
  vatAmount: string;
  currency: string;
  description: string;
  receiptUrl: string;
}

/** The form's values before the reading; `paymentMethod` is the user's choice (absent: the form's default, a credit card). */
export type PrefillDefaults = Omit<ReceiptPrefill, 'paymentMethod' | 'vatAmount' | 'receiptUrl'> & { paymentMethod?: string };

/**
 * The method a reading names: "cash", or a credit card for any card ("card", "debit", a card's brand); null when
 * it names none, which leaves the user's choice.
 */
export function readPaymentMethod(value: unknown): string | null {
  const said = text(value).toLowerCase();
  if (!said) return null;
  if (said.includes('cash')) return 'cash';
  if (/card|credit|debit|visa|master|amex|contactless|maestro/.test(said)) return 'credit_card';
  return null;
}

const DAY = /^\d{4}-\d{2}-\d{2}$/;
const CURRENCY = /^[A-Z]{3}$/;

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
/** A number or numeric text as the form's text; anything else is not a reading. */
function amountText(value: unknown): string {
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  const written = text(value);
  return written !== '' && Number.isFinite(Number(written)) ? written : '';
}

/**
 * The form's fields from a reading (or none): each the reading's value when it has a usable one, else the
 * default. The payment method is "cash" when the reading says so and a credit card for any card; a reading that
 * names no method leaves the user's choice.
 * A day or currency the form cannot hold (not "yyyy-MM-dd", not a three-letter code) counts as absent.
 */
export function receiptPrefill(reading: ReceiptReading | null, receiptUrl: string, defaults: PrefillDefaults): ReceiptPrefill {
  const r = reading ?? {};
  const date = text(r.date);
  const currency = text(r.currency).toUpperCase();
  return {
    date: DAY.test(date) ? date : defaults.date,
    name: text(r.merchant_name) || defaults.name,
    category: text(r.category) || defaults.category,
    paymentMethod: readPaymentMethod(r.payment_method) ?? defaults.paymentMethod ?? 'credit_card',
    netAmount: amountText(r.net_amount) || amountText(r.amount) || defaults.netAmount,
    vatAmount: amountText(r.vat_amount) || '0',
    currency: CURRENCY.test(currency) ? currency : defaults.currency,
    description: text(r.description) || defaults.description,
    receiptUrl,
  };
}

/** The road dashboard's defaults for a dropped receipt: today, no name, misc expenses, GBP, the file's name. */
export function dashboardPrefillDefaults(fileName: string, today: string): PrefillDefaults {
  return { date: today, name: '', category: 'misc_expenses', netAmount: '', currency: 'GBP', description: fileName };
}
