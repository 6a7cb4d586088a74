// "✨ Analyze with AI" of the income form: the assistant reads the deal notes for the withholding tax, agent
// commission, buyout and country of a show fee, and the form takes the figures it found.
import { toDecimal } from '../budget/money';

export const DEAL_NOTES_SCHEMA = {
  type: 'object',
  properties: {
    withholding_tax_rate: { type: 'number' },
    agent_commission_rate: { type: 'number' },
    buyout_amount: { type: 'number' },
    country: { type: 'string' },
    explanation: { type: 'string' },
  },
} as const;

export const ANALYSIS_FAILED_MESSAGE = 'Failed to analyze deal notes';

export function dealNotesPrompt(fee: string, currency: string, notes: string): string {
  return [
    `Analyze the following deal notes and extract any tax-related information that should be applied to a show fee of ${fee} ${currency}:`,
    '',
    'Deal Notes:',
    notes,
    '',
    'Return a JSON object with:',
    '- withholding_tax_rate: number (percentage, e.g., 15 for 15%, or 0 if none mentioned)',
    '- agent_commission_rate: number (percentage, or 0 if none mentioned)',
    `- buyout_amount: number (amount in ${currency}, or 0 if none mentioned)`,
    '- country: string (country name like "United States", "Germany", etc. if mentioned, or empty string)',
    '- explanation: string (brief explanation of what was found)',
  ].join('\n');
}

/** The fee the notes apply to: the guaranteed amount when above 0, else the potential amount. */
export function analysedFee(guaranteed: string, potential: string): string {
  const g = toDecimal(guaranteed || 0);
  return (g.isPositive() ? g : toDecimal(potential || 0)).toString();
}

export interface DealTerms {
  applyWithholding: boolean;
  withholdingRate: string;
  commissionRate: string;
  buyout: string;
  country: string;
}

const nonZero = (value: unknown): string | null => {
  const amount = toDecimal(typeof value === 'number' || typeof value === 'string' ? value : 0);
  return amount.isZero() ? null : amount.toString();
};

/**
 * The form's terms after an answer: each figure and the country replace the form's only when the answer gives a
 * non-zero, non-empty value; withholding is applied exactly when the answered rate is above 0.
 */
export function termsFromAnswer(current: DealTerms, answer: unknown): { terms: DealTerms; explanation: string | null } {
  const found = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>;
  const country = typeof found.country === 'string' ? found.country.trim() : '';
  const explanation = typeof found.explanation === 'string' && found.explanation.trim() ? found.explanation.trim() : null;
  return {
    terms: {
      applyWithholding: toDecimal(typeof found.withholding_tax_rate === 'number' || typeof found.withholding_tax_rate === 'string' ? found.withholding_tax_rate : 0).isPositive(),
      withholdingRate: nonZero(found.withholding_tax_rate) ?? current.withholdingRate,
      commissionRate: nonZero(found.agent_commission_rate) ?? current.commissionRate,
      buyout: nonZero(found.buyout_amount) ?? current.buyout,
      country: country || current.country,
    },
    explanation,
  };
}
