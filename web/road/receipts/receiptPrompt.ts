// The instruction the model reads a receipt or invoice picture with. The dialog's version names the European
// countries with currencies of their own, since models tend to answer EUR for any receipt from Europe.
import { BUDGET_CATEGORIES } from '../../budget/model/categories';

const OWN_CURRENCY_COUNTRIES =
  'Czech Republic CZK, Poland PLN, Hungary HUF, Denmark DKK, Sweden SEK, Norway NOK, Switzerland CHF, Romania RON, Bulgaria BGN';

export function receiptPrompt({ nameCountries = true }: { nameCountries?: boolean } = {}): string {
  const categories = BUDGET_CATEGORIES.map((c) => c.key).join(', ');
  const europe = nameCountries
    ? `Do NOT default to EUR for European receipts: many European countries use their own currency (${OWN_CURRENCY_COUNTRIES}).`
    : 'Do NOT default to EUR for European receipts: many European countries use their own currency.';
  return [
    'Look at this receipt or invoice image carefully and extract the actual information from it.',
    '',
    'Return ONLY a JSON object, without Markdown or explanation, with these fields filled from what the receipt shows:',
    '- date: the receipt date in YYYY-MM-DD format',
    '- merchant_name: the shop, restaurant or vendor',
    `- category: the best fit among ${categories}`,
    '- payment_method: "card" or "cash", by what the receipt shows',
    '- net_amount: the pre-tax net amount as a number without currency symbols (the "subtotal" or "net" line before VAT or tax)',
    '- vat_amount: the VAT or tax amount as a number; look for lines labelled "VAT", "MWST", "TVA", "IVA", "Tax", "Sales Tax" and the like',
    '- total_amount: the final gross total paid as a number, equal to net_amount plus vat_amount',
    '- currency: the three-letter ISO 4217 code shown on the receipt, printed either as a symbol (£, $, €, ¥) or as a code ' +
      `(for example CZK, PLN, HUF, DKK, SEK, NOK, CHF, JPY, AUD, CAD). ${europe} Match exactly what is printed.`,
    '- description: a brief summary of what was purchased',
    '',
    'Rules for the amounts:',
    '- With an explicit net or subtotal and a VAT line, return both accurately.',
    '- With a single total and no VAT line, set vat_amount to 0 and put the total in both net_amount and total_amount.',
    '- With a total that includes VAT and only a rate (for example "20% VAT included"), compute vat_amount = total - total / (1 + rate) and net_amount = total - vat_amount.',
    '- Always make net_amount + vat_amount = total_amount, allowing for tiny rounding.',
    '',
    'Extract the real values from the image; do not return placeholder text.',
  ].join('\n');
}
