// An offer read by the assistant: from a pasted e-mail (the prompt below) or from an uploaded document (the
// file-extraction service), both answering the same eight fields, which then fill the offer form.
import { parseDecimal } from '../../budget/money';
import { offerWithholdingRate } from './offerTables';
import type { OfferState } from './offerState';

export const OFFER_ANSWER_SCHEMA = {
  type: 'object',
  properties: {
    venue_name: { type: 'string' },
    venue_city: { type: 'string' },
    venue_country: { type: 'string' },
    show_date: { type: 'string' },
    offer_amount: { type: 'number' },
    offer_currency: { type: 'string' },
    buyout_amount: { type: 'number' },
    agent_commission_rate: { type: 'number' },
  },
} as const;

export function offerEmailPrompt(text: string): string {
  return [
    'Extract offer details from this email/text. Return a JSON object with:',
    '- venue_name: venue or festival name',
    '- venue_city: city',
    '- venue_country: a country name',
    '- show_date: in YYYY-MM-DD format',
    '- offer_amount: the fee as a number',
    '- offer_currency: GBP, USD, EUR, etc.',
    '- buyout_amount: hotel or transport buyout, or 0',
    '- agent_commission_rate: percentage, or 0',
    '',
    'Text to parse:',
    text,
  ].join('\n');
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const DAY = /^\d{4}-\d{2}-\d{2}$/;
const CURRENCY = /^[A-Z]{3}$/;

/** A non-negative amount as the form types it; missing or unreadable is "0". */
function amountText(value: unknown): string {
  const parsed = typeof value === 'number' || typeof value === 'string' ? parseDecimal(value) : null;
  return parsed && !parsed.isNegative() ? parsed.toString() : '0';
}

/**
 * The offer form filled from an answer: empty texts and zeros for what it lacks, "GBP" without a currency,
 * the withholding rate of the answered country from the table. A show date that is not "yyyy-MM-dd" is left
 * empty rather than stored as given. `notes` (the pasted text) replaces the notes when given.
 */
export function applyOfferAnswer(state: OfferState, answer: unknown, notes?: string): OfferState {
  const fields = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const country = text(fields.venue_country);
  const day = text(fields.show_date);
  const currency = text(fields.offer_currency).toUpperCase();
  return {
    ...state,
    venue_name: text(fields.venue_name),
    venue_city: text(fields.venue_city),
    venue_country: country,
    show_date: DAY.test(day) ? day : '',
    offer_amount: amountText(fields.offer_amount),
    offer_currency: CURRENCY.test(currency) ? currency : 'GBP',
    buyout_amount: amountText(fields.buyout_amount),
    agent_commission_rate: amountText(fields.agent_commission_rate),
    withholding_tax_rate: String(offerWithholdingRate(country)),
    offer_notes: notes ?? state.offer_notes,
  };
}

/** The data of a file-extraction answer, or null unless it says "success" and holds an output. */
export function extractionOutput(answer: unknown): Record<string, unknown> | null {
  const reply = answer as { status?: unknown; output?: unknown } | null;
  if (reply?.status !== 'success' || !reply.output || typeof reply.output !== 'object') return null;
  return reply.output as Record<string, unknown>;
}

export const OFFER_FILE_TYPES = '.pdf,.png,.jpg,.jpeg';

/** Whether a picked or dropped file is one the reader takes (a PDF or an image). */
export function isOfferDocument(file: { name: string; type: string }): boolean {
  return /\.(pdf|png|jpe?g)$/i.test(file.name) || file.type === 'application/pdf' || file.type.startsWith('image/');
}
