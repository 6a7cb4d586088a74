// The net of an income entry: withholding tax and agent commission come off the guaranteed and the potential
// fee, the buyout is added to a guaranteed fee (less its commission when the buyout is commissioned), and
// every figure is converted at one rate into the target currency. Exact decimals throughout; each stored
// field is rounded to the cent once, where the record is written.

import { Decimal, toDecimal, toStoredAmount, type DecimalInput } from '../budget/money';
import { notSetUpText } from '../foundation/feedback/providerSetup';

type Amount = DecimalInput | null | undefined;

export interface IncomeTerms {
  guaranteed: Amount;
  potential: Amount;
  /** "Apply tax withholding": the rate counts only while it is ticked. */
  withholdingApplied: boolean;
  withholdingRate: Amount;
  commissionRate: Amount;
  buyout: Amount;
  buyoutCommissioned: boolean;
  /** Target-currency units per unit of the fee's currency. */
  rate: DecimalInput;
}

export interface IncomeNet {
  guaranteed: Decimal;
  potential: Decimal;
  guaranteedNet: Decimal;
  potentialNet: Decimal;
  /** In the fee's currency: withholding, commission (with the buyout's) and the buyout. */
  withholding: Decimal;
  commission: Decimal;
  buyout: Decimal;
  /** Converted into the target currency. */
  guaranteedGbp: Decimal;
  potentialGbp: Decimal;
  guaranteedNetGbp: Decimal;
  potentialNetGbp: Decimal;
  netGbp: Decimal;
  grossGbp: Decimal;
  withholdingGbp: Decimal;
  commissionGbp: Decimal;
  buyoutGbp: Decimal;
}

export function computeIncomeNet(terms: IncomeTerms): IncomeNet {
  const guaranteed = toDecimal(terms.guaranteed);
  const potential = toDecimal(terms.potential);
  const w = terms.withholdingApplied ? toDecimal(terms.withholdingRate) : Decimal.ZERO;
  const c = toDecimal(terms.commissionRate);
  const buyout = toDecimal(terms.buyout);
  const rate = Decimal.from(terms.rate);

  const taxG = guaranteed.percent(w);
  const commG = guaranteed.percent(c);
  let guaranteedNet = guaranteed.sub(taxG).sub(commG);
  let buyoutCommission = Decimal.ZERO;
  if (buyout.isPositive() && guaranteed.isPositive()) {
    guaranteedNet = guaranteedNet.add(buyout);
    if (terms.buyoutCommissioned) {
      buyoutCommission = buyout.percent(c);
      guaranteedNet = guaranteedNet.sub(buyoutCommission);
    }
  }
  const taxP = potential.percent(w);
  const commP = potential.percent(c);
  const potentialNet = potential.sub(taxP).sub(commP);
  const withholding = taxG.add(taxP);
  const commission = commG.add(commP).add(buyoutCommission);
  const convert = (value: Decimal) => value.mul(rate);
  return {
    guaranteed,
    potential,
    guaranteedNet,
    potentialNet,
    withholding,
    commission,
    buyout,
    guaranteedGbp: convert(guaranteed),
    potentialGbp: convert(potential),
    guaranteedNetGbp: convert(guaranteedNet),
    potentialNetGbp: convert(potentialNet),
    netGbp: convert(guaranteedNet.add(potentialNet)),
    grossGbp: convert(guaranteed).add(convert(potential)),
    withholdingGbp: convert(withholding),
    commissionGbp: convert(commission),
    buyoutGbp: convert(buyout),
  };
}

/** The converted figures of an entry as its record stores them, each rounded to the cent. */
export function incomeNetFields(net: IncomeNet) {
  return {
    guaranteed_amount_gbp: toStoredAmount(net.guaranteedGbp),
    potential_amount_gbp: toStoredAmount(net.potentialGbp),
    guaranteed_net_gbp: toStoredAmount(net.guaranteedNetGbp),
    potential_net_gbp: toStoredAmount(net.potentialNetGbp),
    buyout_amount_gbp: toStoredAmount(net.buyoutGbp),
    withholding_tax_amount_gbp: toStoredAmount(net.withholdingGbp),
    agent_commission_amount_gbp: toStoredAmount(net.commissionGbp),
    amount_gbp: toStoredAmount(net.grossGbp),
    net_income_gbp: toStoredAmount(net.netGbp),
  };
}

/** `amount` and `income_status`: the guaranteed fee when above 0, else the potential one. */
export function incomeAmountAndStatus(guaranteed: Amount, potential: Amount): { amount: number; income_status: 'guaranteed' | 'potential' } {
  const g = toDecimal(guaranteed);
  return g.isPositive()
    ? { amount: g.toNumber(), income_status: 'guaranteed' }
    : { amount: toDecimal(potential).toNumber(), income_status: 'potential' };
}

export interface RateChoice {
  rate: Decimal;
  custom: boolean;
}

/**
 * The rate an entry is saved with: 1 in the target currency; a typed custom rate above 0; else the rate of
 * the last "Calculate", else the rate remembered for the currency; null when there is none (saving is refused).
 */
export function incomeRate(input: {
  currency: string;
  target: string;
  customRate: Amount;
  previewRate?: Amount;
  rememberedRate?: Amount;
}): RateChoice | null {
  if (input.currency === input.target) return { rate: Decimal.from(1), custom: false };
  const custom = toDecimal(input.customRate);
  if (custom.isPositive()) return { rate: custom, custom: true };
  for (const candidate of [input.previewRate, input.rememberedRate]) {
    const rate = toDecimal(candidate);
    if (rate.isPositive()) return { rate, custom: false };
  }
  return null;
}

export const INCOME_MESSAGES = {
  noAmount: 'Please enter at least a guaranteed or potential amount.',
  noRate: 'Please click Calculate to get the exchange rate, or enter a custom rate, before saving.',
  invalidRate: 'Could not get a valid exchange rate. Please try again.',
  rateFailed: 'Failed to fetch exchange rate. Please try again.',
  calculateFailed: 'Failed to calculate exchange rate',
} as const;

/**
 * What "Calculate" says when no rate could be fetched: an unset rates service is named (a retry cannot help)
 * with the way on, a custom rate; any other failure keeps the usual text.
 */
export function rateFailureText(error: unknown): string {
  const unset = notSetUpText(error);
  return unset ? `${unset} Meanwhile, enter a custom rate to go on.` : INCOME_MESSAGES.rateFailed;
}
