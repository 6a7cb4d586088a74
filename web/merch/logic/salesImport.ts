// Reading a card terminal's nightly summary: where the file goes, which platform it came from, the prompt
// for the assistant, reading its answer and matching each line to an inventory item.
import { storedFileName, unguessablePart } from '../../store/files/storedFileName';
import { Decimal, parseDecimal } from '../../budget/money';
import { variantsOf, type StockItem } from './stock';

/** The storage path of an uploaded sales file. */
export function salesUploadPath(fileName: string, now: number, random = unguessablePart()): string {
  return storedFileName('merch-sales/', fileName.replace(/[^A-Za-z0-9._-]/g, '_'), now, random);
}

export function sourcePlatform(fileName: string | null | undefined): string {
  const name = (fileName ?? '').toLowerCase();
  if (name.includes('sumup')) return 'sumup';
  if (name.includes('zettle')) return 'zettle';
  if (name.includes('square')) return 'square';
  if (name.endsWith('.csv')) return 'manual';
  return 'other';
}

export const salesImportPrompt = [
  'You are reading a card / cash sales summary exported from a merchandise point-of-sale terminal',
  '(for example SumUp, Zettle, Square or iZettle). Extract every individual sale line.',
  'For each line give:',
  '- item: the product name as it appears on the receipt',
  '- variant: size / colour / edition, or an empty string when there is none',
  '- quantity: an integer, default 1',
  "- unit_price: the price per unit in the currency's major unit",
  '- currency: the 3-letter ISO 4217 code, such as GBP, EUR, USD, CHF or JPY',
  '- payment_method: "card" or "cash" when the summary tells them apart, default "card"',
  'Return ONLY a JSON array, with no prose and no code fences, for example:',
  '[{"item":"Tour Tee","variant":"M","quantity":2,"unit_price":25,"currency":"GBP","payment_method":"card"},',
  ' {"item":"Vinyl LP","variant":"","quantity":1,"unit_price":30,"currency":"GBP","payment_method":"cash"}]',
  'When a line is priced as a total for several units, split it into quantity and unit price (divide the total by the quantity).',
  'Ignore refunds, taxes, tips and anything that is not merchandise (for example tickets or donations).',
  'When there are no sales, return an empty array [].',
].join('\n');

/** The prompt for a CSV file: the instructions, a blank line and the file between <CSV> and </CSV>. */
export function csvPrompt(fileText: string): string {
  return `${salesImportPrompt}\n\nHere is the CSV content:\n<CSV>\n${fileText}\n</CSV>`;
}

export function isCsvFile(name: string, type: string): boolean {
  return name.toLowerCase().endsWith('.csv') || type === 'text/csv';
}

/** The assistant's answer as JSON: code fences removed, else the part from the first "[" to the last "]". */
export function readAssistantJson(text: string): unknown {
  const cleaned = text.replace(/```(?:json)?/gi, '').trim();
  try {
    return JSON.parse(cleaned);
  } catch {
    const start = cleaned.indexOf('[');
    const end = cleaned.lastIndexOf(']');
    if (start >= 0 && end > start) {
      try {
        return JSON.parse(cleaned.slice(start, end + 1));
      } catch {
        // reported below
      }
    }
    throw new Error(`Could not parse AI response as JSON. First 300 chars: ${text.slice(0, 300)}`);
  }
}

const normalise = (text: string) => text.toLowerCase().replace(/[^a-z0-9]+/g, ' ').trim();

/** The inventory item a sale's text names: the best share of its name's words found in the text, at least half. */
export function matchSaleItem<I extends StockItem>(text: string | null | undefined, items: readonly I[]): I | null {
  const haystack = normalise(text ?? '');
  if (!haystack || items.length === 0) return null;
  let best: I | null = null;
  let bestScore = -1;
  for (const item of items) {
    const words = normalise(item.name ?? '').split(' ').filter(Boolean);
    const score = words.length === 0 ? 0 : words.filter((w) => haystack.includes(w)).length / words.length;
    if (score > bestScore) {
      best = item;
      bestScore = score;
    }
  }
  return bestScore >= 0.5 ? best : null;
}

/** The item's variant matching a raw variant once both are normalised, else empty. */
export function matchVariant(item: StockItem | null, raw: string): string {
  if (!item) return '';
  const wanted = normalise(raw);
  return variantsOf(item).find((v) => normalise(v) === wanted && wanted !== '') ?? '';
}

export interface ExtractedSale {
  rawItem: string;
  rawVariant: string;
  itemId: string | null;
  variant: string;
  quantity: number;
  unitPrice: Decimal;
  currency: string;
  payment: 'card' | 'cash';
}

const text = (value: unknown) => (typeof value === 'string' ? value : value == null ? '' : String(value));

/** The answer's lines read and matched, equal lines merged by adding their quantities. */
export function extractSales(answer: unknown, items: readonly StockItem[]): ExtractedSale[] {
  const lines = Array.isArray(answer)
    ? answer
    : answer && typeof answer === 'object' && Array.isArray((answer as { sales?: unknown }).sales)
      ? (answer as { sales: unknown[] }).sales
      : [];
  const merged = new Map<string, ExtractedSale>();
  for (const line of lines as Array<Record<string, unknown>>) {
    if (!line || typeof line !== 'object') continue;
    const rawItem = text(line.item ?? line.name);
    const rawVariant = text(line.variant);
    const item = matchSaleItem(rawItem, items);
    const quantityValue = Math.trunc(Number(line.quantity ?? line.qty ?? 1));
    const sale: ExtractedSale = {
      rawItem,
      rawVariant,
      itemId: item?.id ?? null,
      variant: matchVariant(item, rawVariant),
      quantity: Number.isFinite(quantityValue) && quantityValue > 0 ? quantityValue : 1,
      unitPrice: parseDecimal(text(line.unit_price ?? line.price ?? 0)) ?? Decimal.ZERO,
      currency: text(line.currency).toUpperCase() || 'GBP',
      payment: text(line.payment_method).toLowerCase() === 'cash' ? 'cash' : 'card',
    };
    const key = [sale.itemId ?? rawItem.toLowerCase(), sale.variant || rawVariant, sale.unitPrice.toString(), sale.currency, sale.payment].join('\u0000');
    const earlier = merged.get(key);
    if (earlier) earlier.quantity += sale.quantity;
    else merged.set(key, sale);
  }
  return [...merged.values()];
}
