// Currencies of the merch stand: the ones the editors offer, their symbols, money as merch texts print it,
// and the currency a venue's country suggests.
import { Decimal, type DecimalInput } from '../../budget/money';

/** The currencies the editors offer, in this order. */
export const MERCH_CURRENCIES = ['GBP', 'EUR', 'USD', 'CHF', 'JPY'] as const;

const SYMBOLS: Readonly<Record<string, string>> = { GBP: '£', EUR: '€', USD: '$', CHF: 'Fr', JPY: '¥' };

/** "£", "€", "$", "Fr", "¥"; another code is written as itself. */
export function merchSymbol(currency: string): string {
  return SYMBOLS[currency] ?? currency;
}

/** The inventory export also writes "$" for the other dollars. */
export function inventorySymbol(currency: string): string {
  return ['AUD', 'CAD', 'NZD'].includes(currency) ? '$' : merchSymbol(currency);
}

/** Money as merch screens show it: symbol, a blank and two decimals ("£ 25.00", "€ -4.00"). */
export function merchMoney(value: DecimalInput, currency: string): string {
  return `${merchSymbol(currency)} ${Decimal.from(value).toFixed(2)}`;
}

/** Money without decimals, symbol glued: "£25". */
export function merchWholeMoney(value: DecimalInput, currency: string): string {
  return `${merchSymbol(currency)}${Decimal.from(value).toFixed(0)}`;
}

/** Codes sorted in the editors' order, unknown codes after them alphabetically. */
export function inMerchOrder(codes: Iterable<string>): string[] {
  const rank = (code: string) => {
    const at = (MERCH_CURRENCIES as readonly string[]).indexOf(code);
    return at < 0 ? MERCH_CURRENCIES.length : at;
  };
  return [...new Set(codes)].sort((a, b) => rank(a) - rank(b) || a.localeCompare(b));
}

const EURO_COUNTRIES: ReadonlyArray<readonly [string, string]> = [
  ['DE', 'GERMANY'], ['FR', 'FRANCE'], ['IT', 'ITALY'], ['ES', 'SPAIN'], ['NL', 'NETHERLANDS'], ['BE', 'BELGIUM'],
  ['AT', 'AUSTRIA'], ['PT', 'PORTUGAL'], ['IE', 'IRELAND'], ['FI', 'FINLAND'], ['GR', 'GREECE'], ['LU', 'LUXEMBOURG'],
  ['SI', 'SLOVENIA'], ['SK', 'SLOVAKIA'], ['EE', 'ESTONIA'], ['LV', 'LATVIA'], ['LT', 'LITHUANIA'], ['MT', 'MALTA'],
  ['CY', 'CYPRUS'], ['HR', 'CROATIA'],
];
const COUNTRY_CURRENCY = new Map<string, string>([
  ...['UK', 'GB', 'UNITED KINGDOM', 'GREAT BRITAIN', 'ENGLAND', 'SCOTLAND', 'WALES', 'N. IRELAND', 'NORTHERN IRELAND'].map(
    (name) => [name, 'GBP'] as [string, string],
  ),
  ...['US', 'USA', 'UNITED STATES', 'UNITED STATES OF AMERICA'].map((name) => [name, 'USD'] as [string, string]),
  ['CH', 'CHF'],
  ['SWITZERLAND', 'CHF'],
  ['JP', 'JPY'],
  ['JAPAN', 'JPY'],
  ...EURO_COUNTRIES.flatMap(([code, name]) => [[code, 'EUR'] as [string, string], [name, 'EUR'] as [string, string]]),
  ['THE NETHERLANDS', 'EUR'],
]);

/** The currency a venue's country suggests; anything unknown (or nothing) gives GBP. */
export function countryToCurrency(country: string | null | undefined): string {
  return COUNTRY_CURRENCY.get((country ?? '').trim().toUpperCase()) ?? 'GBP';
}
