// The expected fee of one show date, entered when a tour is created: its net in the tour's budget currency
// (gross less agent commission and withholding tax, plus the buyout), the tour's income figures summed from
// every show date, and the `Income` record each show date becomes. Figures are exact decimals; they are
// rounded to the cent once, where a record field is written or a figure shown.

import { Decimal, formatCurrency, sumDecimals, toDecimal, toStoredAmount } from '../budget/money';

type NumberLike = number | string | null | undefined;

/** One show date with its deal, as the create dialog holds it until the tour is saved. */
export interface VenueEntry {
  id: string;
  venue_name: string;
  city: string;
  country: string;
  date: string;
  gross_fee: NumberLike;
  guaranteed_amount?: NumberLike;
  potential_amount?: NumberLike;
  potential_walkout?: NumberLike;
  currency?: string | null;
  /** Units of the budget currency per unit of `currency`. */
  exchange_rate?: NumberLike;
  subject_to_agent_commission?: boolean;
  agent_commission_rate?: NumberLike;
  subject_to_withholding_tax?: boolean;
  withholding_tax_rate?: NumberLike;
  buyout_amount?: NumberLike;
  buyout_commissioned?: boolean;
  notes?: string | null;
}

export interface VenueNet {
  grossLocal: Decimal;
  currency: string;
  exchangeRate: Decimal;
  grossBase: Decimal;
  buyoutBase: Decimal;
  whtRate: Decimal;
  whtBase: Decimal;
  agentCommissionRate: Decimal;
  agentCommissionBase: Decimal;
  netBase: Decimal;
  /** The net as the editor shows it, in the budget currency: "£6,757.50". */
  displayNetBase: string;
}

/** The rate of an entry; an empty or unreadable rate counts 1 (the fee is already in the budget currency). */
export function exchangeRateOf(venue: Pick<VenueEntry, 'exchange_rate'>): Decimal {
  const rate = toDecimal(venue.exchange_rate, 1);
  return rate.isZero() ? Decimal.from(1) : rate;
}

/**
 * Whether a show date's fee has no real rate into the budget currency: a fee in another currency whose rate
 * is empty or not positive. Such a fee is never converted at 1:1; it stays out of every converted figure.
 */
export function lacksRate(venue: Pick<VenueEntry, 'exchange_rate' | 'currency'>, budgetCurrency = 'GBP'): boolean {
  const currency = venue.currency || budgetCurrency;
  return currency !== budgetCurrency && !toDecimal(venue.exchange_rate).isPositive();
}

/** What a venue being entered still lacks before it can be added, in the form's words; empty when nothing. */
export function missingForVenue(
  draft: { venue_name: string; date: string; guaranteed: string; potential: string; currency: string; exchange_rate: unknown },
  budgetCurrency = 'GBP',
): string[] {
  const missing: string[] = [];
  if (!draft.venue_name.trim()) missing.push('Venue Name');
  if (!draft.date) missing.push('Date');
  if (!toDecimal(draft.guaranteed).add(toDecimal(draft.potential)).isPositive()) missing.push('a Guaranteed or Potential amount');
  if (lacksRate({ currency: draft.currency, exchange_rate: draft.exchange_rate as VenueEntry['exchange_rate'] }, budgetCurrency)) missing.push('the exchange rate');
  return missing;
}

/** The commission and withholding percentages that apply: a rate counts only while its flag is set. */
function appliedRates(venue: VenueEntry): { commission: Decimal; withholding: Decimal } {
  return {
    commission: venue.subject_to_agent_commission ? toDecimal(venue.agent_commission_rate) : Decimal.ZERO,
    withholding: venue.subject_to_withholding_tax ? toDecimal(venue.withholding_tax_rate) : Decimal.ZERO,
  };
}

export function calculateVenueNet(venue: VenueEntry, budgetCurrency = 'GBP'): VenueNet {
  const gross = toDecimal(venue.gross_fee);
  const buyout = toDecimal(venue.buyout_amount);
  const rate = exchangeRateOf(venue);
  const { commission: commissionRate, withholding: whtRate } = appliedRates(venue);

  const grossBase = gross.mul(rate);
  const buyoutBase = buyout.mul(rate);
  let commission = grossBase.percent(commissionRate);
  if (venue.buyout_commissioned && buyoutBase.isPositive()) commission = commission.add(buyoutBase.percent(commissionRate));
  const wht = grossBase.percent(whtRate);
  // The buyout is paid whatever the gross.
  const netBase = grossBase.sub(commission).sub(wht).add(buyoutBase);

  return {
    grossLocal: gross,
    currency: venue.currency || budgetCurrency,
    exchangeRate: rate,
    grossBase,
    buyoutBase,
    whtRate,
    whtBase: wht,
    agentCommissionRate: commissionRate,
    agentCommissionBase: commission,
    netBase,
    displayNetBase: formatCurrency(netBase, budgetCurrency),
  };
}

export interface TourIncomeFigures {
  expected_income_gbp: number;
  potential_income_gbp: number;
  /** How many show dates the two sums leave out because their fee has no exchange rate. */
  unconverted: number;
}

/**
 * The tour's figures from its show dates: the sum of the nets, and the sum of what the shows may pay above
 * their guarantee (walk-out less gross, converted), each rounded to the cent once; fees without a rate are left
 * out and counted.
 */
export function tourIncomeFigures(venues: readonly VenueEntry[], budgetCurrency = 'GBP'): TourIncomeFigures {
  const converted = venues.filter((venue) => !lacksRate(venue, budgetCurrency));
  const expected = sumDecimals(converted.map((venue) => calculateVenueNet(venue, budgetCurrency).netBase));
  const potential = sumDecimals(
    converted.map((venue) => {
      const gross = toDecimal(venue.gross_fee);
      const walkout = toDecimal(venue.potential_walkout);
      return walkout.compare(gross) > 0 ? walkout.sub(gross).mul(exchangeRateOf(venue)) : Decimal.ZERO;
    }),
  );
  return { expected_income_gbp: toStoredAmount(expected), potential_income_gbp: toStoredAmount(potential), unconverted: venues.length - converted.length };
}

/** The description under which a show date's income is stored and found again. */
export function venueIncomeDescription(venue: Pick<VenueEntry, 'venue_name' | 'city'>): string {
  return `${venue.venue_name} - ${venue.city}`;
}

/** The `Income` fields of a show date (no scenario: the record belongs to the default scenario). */
export function venueToIncomeRecord(venue: VenueEntry, tourId: string): Record<string, unknown> {
  const net = calculateVenueNet(venue);
  return {
    tour_id: tourId,
    description: venueIncomeDescription(venue),
    date: venue.date,
    amount: net.grossLocal.toNumber(),
    currency: venue.currency || 'GBP',
    exchange_rate_to_gbp: net.exchangeRate.toNumber(),
    amount_gbp: toStoredAmount(net.grossBase),
    country: venue.country,
    withholding_tax_rate: net.whtRate.toNumber(),
    withholding_tax_amount_gbp: toStoredAmount(net.whtBase),
    net_income_gbp: toStoredAmount(net.netBase),
    location: venue.city,
    agent_commission_rate: net.agentCommissionRate.toNumber(),
    agent_commission_amount_gbp: toStoredAmount(net.agentCommissionBase),
    buyout_amount: toDecimal(venue.buyout_amount).toNumber(),
    buyout_amount_gbp: toStoredAmount(net.buyoutBase),
    buyout_commissioned: Boolean(venue.buyout_commissioned),
    deal_notes: venue.notes ?? '',
  };
}

/**
 * The guaranteed and potential split of a show date's income record, or null when the show date has neither
 * a guarantee nor a potential amount. The buyout belongs to the guaranteed part.
 */
export function incomeSplitOf(venue: VenueEntry): Record<string, number> | null {
  const guaranteed = toDecimal(venue.guaranteed_amount ?? venue.gross_fee);
  const potential = toDecimal(venue.potential_amount);
  if (guaranteed.isZero() && potential.isZero()) return null;
  const rate = exchangeRateOf(venue);
  const { commission, withholding } = appliedRates(venue);
  const deductions = commission.add(withholding);
  const buyoutBase = toDecimal(venue.buyout_amount).mul(rate);
  const kept = (amount: Decimal) => amount.sub(amount.percent(deductions));
  let guaranteedNet = kept(guaranteed.mul(rate)).add(buyoutBase);
  if (venue.buyout_commissioned) guaranteedNet = guaranteedNet.sub(buyoutBase.percent(commission));
  return {
    guaranteed_amount: guaranteed.toNumber(),
    potential_amount: potential.toNumber(),
    guaranteed_amount_gbp: toStoredAmount(guaranteed.mul(rate)),
    potential_amount_gbp: toStoredAmount(potential.mul(rate)),
    guaranteed_net_gbp: toStoredAmount(guaranteedNet),
    potential_net_gbp: toStoredAmount(kept(potential.mul(rate))),
  };
}
