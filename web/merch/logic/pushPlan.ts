// What pushing a show's merch night offers: one cash-tracker line per currency of cash takings, found again by
// its marker, and the budget lines (card and cash revenue, venue cuts, seller and card fees) with their
// default ticks; and the expense a signed seller payment books.
import { Decimal, type DecimalInput } from '../../budget/money';
import type { Settlement } from './settlement';
import { withoutInternalMarkers } from '../../documents/exports/internalMarkers';

export interface PushShow {
  id?: string | null;
  venue_name?: string | null;
  name?: string | null;
  date?: string | null;
}

export const cashRollupMarker = (show: PushShow, currency: string) => `[merch:${show.id || 'show'}:${currency}]`;

/** A description as people read it: without the markers that let a later push find its own entries. */
export const withoutPushMarkers = withoutInternalMarkers;

export const pushNoteMarker = (show: PushShow) => `[merch:${show.venue_name || show.name || 'show'}:${show.date ?? ''}]`;

export interface CashEntryRow {
  id: string;
  description?: string | null;
}

export interface CashRollup {
  currency: string;
  amount: Decimal;
  existing: CashEntryRow | null;
}

export type BudgetLineKind = 'income' | 'concession' | 'seller_fee' | 'processor';

export interface PlannedBudgetLine {
  key: string;
  kind: BudgetLineKind;
  label: string;
  amount: Decimal;
  currency: string;
  ticked: boolean;
  payment: string;
  hint?: string;
}

export interface SellerReceipt {
  receipt_type?: string | null;
  recipient_name?: string | null;
}

const zero = Decimal.ZERO;

/** Cash takings per currency (gross − card gross, when above 0), each with the cash-tracker line it replaces. */
export function cashRollups(settlement: Settlement, show: PushShow, entries: readonly CashEntryRow[]): CashRollup[] {
  const rollups: CashRollup[] = [];
  for (const [currency, gross] of settlement.grossByCurrency) {
    const cash = gross.sub(settlement.cardGrossByCurrency.get(currency) ?? zero);
    if (!cash.isPositive()) continue;
    const marker = cashRollupMarker(show, currency);
    rollups.push({ currency, amount: cash, existing: entries.find((e) => (e.description ?? '').includes(marker)) ?? null });
  }
  return rollups;
}

/** The seller's name in a fee line's label: the text before its last "(". */
export function sellerOfLabel(label: string): string {
  const at = label.lastIndexOf('(');
  return (at < 0 ? label : label.slice(0, at)).trim();
}

/** The budget lines a push offers, in order, with their default ticks. */
export function budgetLines(settlement: Settlement, receipts: readonly SellerReceipt[]): PlannedBudgetLine[] {
  const lines: PlannedBudgetLine[] = [];
  for (const [currency, card] of settlement.cardGrossByCurrency) {
    if (card.isPositive()) {
      lines.push({ key: `card:${currency}`, kind: 'income', label: `Card revenue (${currency})`, amount: card, currency, ticked: true, payment: '' });
    }
  }
  for (const [currency, gross] of settlement.grossByCurrency) {
    const cash = gross.sub(settlement.cardGrossByCurrency.get(currency) ?? zero);
    if (cash.isPositive()) {
      lines.push({ key: `cash:${currency}`, kind: 'income', label: `Cash revenue (${currency})`, amount: cash, currency, ticked: false, payment: '' });
    }
  }
  settlement.concessionLines.forEach((line, i) =>
    lines.push({ key: `concession:${i}`, kind: 'concession', ...line, ticked: true, payment: 'Deducted at source' }),
  );
  const paidSellers = new Set(
    receipts.filter((r) => r.receipt_type === 'seller_payment').map((r) => (r.recipient_name ?? '').trim().toLowerCase()).filter(Boolean),
  );
  settlement.feeLines.forEach((line, i) => {
    const paid = paidSellers.has(sellerOfLabel(line.label).toLowerCase());
    lines.push({
      key: `fee:${i}`,
      kind: 'seller_fee',
      ...line,
      ticked: !paid,
      payment: 'Cash',
      ...(paid ? { hint: 'Already in Budget via a cash receipt' } : {}),
    });
  });
  settlement.processorLines.forEach((line, i) =>
    lines.push({ key: `processor:${i}`, kind: 'processor', ...line, ticked: false, payment: 'Deducted at source' }),
  );
  return lines;
}

/** Default new budget line (name and category) of an expense line. */
export function defaultBudgetLine(kind: BudgetLineKind): { name: string; category: string } {
  switch (kind) {
    case 'concession':
      return { name: 'Venue concessions', category: 'misc_expenses' };
    case 'seller_fee':
      return { name: 'Merch seller fees', category: 'salaries' };
    case 'processor':
      return { name: 'Card processing fees', category: 'misc_expenses' };
    default:
      return { name: 'Merch deductions', category: 'misc_expenses' };
  }
}

export interface ScenarioRow {
  id: string;
  is_default?: boolean | null;
}

/** The scenario a push writes new budget lines into: the default one, else the first; null without any. */
export function pushScenario<S extends ScenarioRow>(scenarios: readonly S[]): S | null {
  return scenarios.find((s) => s.is_default) ?? scenarios[0] ?? null;
}

export interface ExistingBudgetLine {
  id: string;
  scenario_id?: string | null;
  description?: string | null;
}

/** The lines an expense may be allocated to: those of the scenario, and those of no scenario; with their labels. */
export function existingBudgetLines(lines: readonly ExistingBudgetLine[], scenarioId: string | null): Array<{ id: string; label: string }> {
  return lines.filter((l) => !l.scenario_id || l.scenario_id === scenarioId).map((l) => ({ id: l.id, label: l.description || '(unnamed)' }));
}

/** The GBP value of an amount: itself in GBP, else amount × rate; null without a rate. */
export function gbpValue(amount: DecimalInput, currency: string, rate: DecimalInput | null | undefined): Decimal | null {
  if (currency === 'GBP') return Decimal.from(amount);
  if (rate === null || rate === undefined) return null;
  return Decimal.from(amount).mul(rate);
}

export interface SellerPaymentExpenseInput {
  tourId: string;
  receiptId: string;
  sellerName: string;
  venueName: string | null;
  amount: DecimalInput;
  currency: string;
  /** null when no rate could be found for a currency other than GBP. */
  rate: DecimalInput | null;
  date: string;
}

/** The expense a seller payment books in pounds; without a rate there is none (an amount is never guessed at 1:1). */
export function sellerPaymentExpense(input: SellerPaymentExpenseInput): Record<string, unknown> {
  const rate = input.currency === 'GBP' ? Decimal.from(1) : input.rate === null ? null : Decimal.from(input.rate);
  if (!rate) throw new Error(`No exchange rate for ${input.currency}`);
  const name = input.sellerName.trim() || 'Merch seller';
  return {
    tour_id: input.tourId,
    category: 'salaries',
    description: `Merch seller cash — ${name}${input.venueName ? ` · ${input.venueName}` : ''}`,
    name,
    vendor: name,
    amount: Decimal.from(input.amount).mul(rate).roundCents().toNumber(),
    currency: input.currency,
    exchange_rate_to_gbp: rate.toNumber(),
    expense_date: input.date,
    payment_method: 'cash',
    notes: `From Merch cash receipt (id: ${input.receiptId})`,
  };
}
