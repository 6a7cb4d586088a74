// Rows both budget reports share: consolidated accommodation folded into one row, a bus line's unit cost and
// units, an income entry's deductions, foreign income and expenses, and a line's notes column.
import { Decimal, type DecimalInput, moneyQuotient, parseDecimal, sumDecimals, toDecimal } from '../money';
import type { LineType } from '../model/categories';
import { type ActualSources, lineActual } from '../model/lineActual';
import type { AccommodationLine, BudgetNoteRecord, BusExpenseLine, ExpenseRecord, IncomeRecord } from '../model/records';

const day = (value: unknown) => (typeof value === 'string' ? value.slice(0, 10) : '');
const orderOf = (line: { order?: number | null }) => line.order ?? 0;
/** A stored number that is set and not 0 (the reports' "else" falls through empty and zero inputs alike). */
const given = (value: DecimalInput | null | undefined): Decimal | null => {
  const parsed = parseDecimal(value);
  return parsed && !parsed.isZero() ? parsed : null;
};

export interface AccommodationRow {
  first: AccommodationLine;
  /** The nights of a consolidated group, by date; one line otherwise. */
  nights: AccommodationLine[];
  firstDate: string;
  lastDate: string;
  total: Decimal;
  vat: Decimal;
  order: number;
}

/**
 * Accommodation as the reports list it: the nights of a consolidated group folded into one row (the first
 * night's hotel, place, rooms, rate and notes; the sums of totals and VAT) placed where the group's first
 * line stood, then everything by date with undated rows last.
 */
export function groupConsolidatedAccommodation(lines: readonly AccommodationLine[]): AccommodationRow[] {
  const folded: AccommodationLine[][] = [];
  const groups = new Map<string, AccommodationLine[]>();
  for (const line of [...lines].sort((a, b) => orderOf(a) - orderOf(b))) {
    const group = line.is_consolidated && line.bulk_group_id ? line.bulk_group_id : null;
    const nights = group === null ? undefined : groups.get(group);
    if (nights) {
      nights.push(line);
      continue;
    }
    const list = [line];
    if (group !== null) groups.set(group, list);
    folded.push(list);
  }
  return folded
    .map((nights, index) => ({ row: rowOf(nights), index }))
    .sort((a, b) => {
      const left = a.row.firstDate;
      const right = b.row.firstDate;
      if (left && right && left !== right) return left < right ? -1 : 1;
      if (Boolean(left) !== Boolean(right)) return left ? -1 : 1;
      return a.index - b.index;
    })
    .map(({ row }) => row);
}

function rowOf(lines: readonly AccommodationLine[]): AccommodationRow {
  const nights = [...lines].sort((a, b) => (day(a.date) < day(b.date) ? -1 : day(a.date) > day(b.date) ? 1 : 0));
  return {
    first: nights[0],
    nights,
    firstDate: day(nights[0].date),
    lastDate: day(nights[nights.length - 1].date),
    total: sumDecimals(nights.map((n) => toDecimal(n.total_cost))),
    vat: sumDecimals(nights.map((n) => toDecimal(n.vat_amount))),
    order: Math.min(...nights.map(orderOf)),
  };
}

export function accommodationActual(row: AccommodationRow, sources: ActualSources): Decimal {
  return sumDecimals(row.nights.map((n) => lineActual('accommodation', n.id, sources)));
}

export interface BusUnits {
  /** Null when the line has no unit cost. */
  unitCost: Decimal | null;
  units: Decimal;
}

/** A bus line's unit cost (day rate, else parking rate, else diesel price; the workbook also takes the fixed cost) and units. */
export function busUnits(line: BusExpenseLine, options: { withFixedCost?: boolean } = {}): BusUnits {
  const unitCost =
    given(line.bus_day_rate) ?? given(line.parking_daily_rate) ?? given(line.diesel_price_per_litre) ?? (options.withFixedCost ? given(line.fixed_cost) : null);
  const units = given(line.number_of_days) ?? given(line.parking_num_days) ?? given(line.miles_driven) ?? Decimal.from(1);
  return { unitCost, units };
}

export interface IncomeDeductions {
  guaranteed: Decimal;
  potential: Decimal;
  agentGuaranteed: Decimal;
  agentPotential: Decimal;
  whtGuaranteed: Decimal;
  whtPotential: Decimal;
}

/** Whether an entry carries the guaranteed/potential split (any of its four split figures above 0). */
export function hasIncomeSplit(income: IncomeRecord): boolean {
  return [income.guaranteed_amount_gbp, income.potential_amount_gbp, income.guaranteed_net_gbp, income.potential_net_gbp].some((v) => toDecimal(v).isPositive());
}

/** Agent commission and withholding tax of one entry on its guaranteed and potential parts (the buyout when commissioned). */
export function incomeDeductions(income: IncomeRecord): IncomeDeductions {
  const c = toDecimal(income.agent_commission_rate);
  const w = toDecimal(income.withholding_tax_rate);
  const split = hasIncomeSplit(income);
  const guaranteed = split ? toDecimal(income.guaranteed_amount_gbp) : toDecimal(income.amount_gbp);
  const potential = split ? toDecimal(income.potential_amount_gbp) : Decimal.ZERO;
  const buyout = income.buyout_commissioned ? toDecimal(income.buyout_amount_gbp) : Decimal.ZERO;
  return {
    guaranteed,
    potential,
    agentGuaranteed: guaranteed.percent(c).add(buyout.percent(c)),
    agentPotential: potential.percent(c),
    whtGuaranteed: guaranteed.percent(w),
    whtPotential: potential.percent(w),
  };
}

/** An entry in a currency other than GBP at a rate other than 1. */
export function isForeignIncome(income: IncomeRecord): boolean {
  const rate = parseDecimal(income.exchange_rate_to_gbp);
  return Boolean(income.currency) && income.currency !== 'GBP' && rate !== null && !rate.equals(1);
}

/** The amount of a foreign entry in its own currency: guaranteed, else potential, else the amount. */
export function localAmount(income: IncomeRecord): Decimal {
  return given(income.guaranteed_amount) ?? given(income.potential_amount) ?? toDecimal(income.amount);
}

/** An expense's original amount and rate, when it records an original currency other than GBP. */
export function expenseOriginal(expense: ExpenseRecord): { currency: string; amount: Decimal; rate: Decimal } | null {
  const currency = expense.original_currency;
  if (!currency || currency === 'GBP') return null;
  const rate = toDecimal(expense.exchange_rate_to_gbp, 1);
  const amount = parseDecimal(expense.original_amount) ?? moneyQuotient(toDecimal(expense.amount), rate);
  return { currency, amount, rate };
}

/** A line's notes column: its thread's texts joined by " · ", else its own notes. */
export function lineNotesText(lineType: LineType, line: { id: string; notes?: string | null }, notes: readonly BudgetNoteRecord[]): string {
  const thread = notes.filter((n) => n.line_item_type === lineType && n.line_item_id === line.id && n.note).map((n) => n.note as string);
  return thread.length ? thread.join(' · ') : (line.notes ?? '');
}

/** "d MMM yyyy" of a "yyyy-MM-dd" day ("3 Jun 2025"); empty for none. */
export function reportDay(value: unknown): string {
  const text = day(value);
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return '';
  const date = new Date(text + 'T00:00:00Z');
  return date.toLocaleDateString('en-GB', { day: 'numeric', month: 'short', year: 'numeric', timeZone: 'UTC' }).replace('Sept', 'Sep');
}

export const dayOf = day;
