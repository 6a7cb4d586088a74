// The figures of one offer: the fee net of withholding and commission plus the buyout (no commission on the
// buyout), converted into GBP at one rate; the crew for one show day with their travel days and per diems;
// travel shared by the group and per person; the stay; a contingency on all costs; the profit or loss.
// Exact decimals throughout; figures are rounded to the cent only where they are stored or shown.
import { Decimal, sumDecimals, toDecimal } from '../../budget/money';
import type { OfferCrewMember, OfferState } from './offerState';

export interface CrewCost {
  member: OfferCrewMember;
  showCost: Decimal;
  travelCost: Decimal;
  perDiemCost: Decimal;
  totalCost: Decimal;
}

export interface OfferIncome {
  rate: Decimal;
  /** In the offer's currency. */
  offer: Decimal;
  buyout: Decimal;
  withholding: Decimal;
  commission: Decimal;
  net: Decimal;
  /** Converted into GBP. */
  offerGbp: Decimal;
  buyoutGbp: Decimal;
  withholdingGbp: Decimal;
  commissionGbp: Decimal;
  netIncomeGbp: Decimal;
}

export interface OfferCosts {
  crew: CrewCost[];
  totalCrew: Decimal;
  crewTravel: Decimal;
  sharedTravel: Decimal;
  totalTravel: Decimal;
  totalAccommodation: Decimal;
  /** Crew, travel and stay before the contingency. */
  beforeContingency: Decimal;
}

export interface OfferFigures extends OfferIncome, OfferCosts {
  contingencyPercent: Decimal;
  contingencyAmount: Decimal;
  totalExpenses: Decimal;
  estimatedProfit: Decimal;
}

/** The fee's deductions and net in its own currency, and all of them at `rate` in GBP. */
export function offerIncome(state: Pick<OfferState, 'offer_amount' | 'buyout_amount' | 'withholding_tax_rate' | 'agent_commission_rate'>, rate: Decimal): OfferIncome {
  const offer = toDecimal(state.offer_amount);
  const buyout = toDecimal(state.buyout_amount);
  const withholding = offer.percent(toDecimal(state.withholding_tax_rate));
  const commission = offer.percent(toDecimal(state.agent_commission_rate));
  const net = offer.sub(withholding).sub(commission).add(buyout);
  return {
    rate,
    offer,
    buyout,
    withholding,
    commission,
    net,
    offerGbp: offer.mul(rate),
    buyoutGbp: buyout.mul(rate),
    withholdingGbp: withholding.mul(rate),
    commissionGbp: commission.mul(rate),
    netIncomeGbp: net.mul(rate),
  };
}

/** One crew member's cost for one show day with `travelDays` travel days. */
export function crewCost(member: OfferCrewMember, travelDays: Decimal): CrewCost {
  const showCost = toDecimal(member.show_day_rate);
  const travelCost = toDecimal(member.travel_day_rate).mul(travelDays);
  const perDiemCost = toDecimal(member.per_diem_rate).mul(travelDays.add(1));
  return { member, showCost, travelCost, perDiemCost, totalCost: showCost.add(travelCost).add(perDiemCost) };
}

/** Crew, travel and stay: the costs before the contingency. */
export function offerCosts(state: OfferState): OfferCosts {
  const travelDays = toDecimal(state.number_of_travel_days);
  const crew = state.crew_data.map((member) => crewCost(member, travelDays));
  const totalCrew = sumDecimals(crew.map((cost) => cost.totalCost));
  const crewTravel = sumDecimals(state.crew_travel_costs.map((entry) => toDecimal(entry.travel_cost)));
  const sharedTravel = sumDecimals(state.travel_costs.map((cost) => toDecimal(cost.amount)));
  const totalTravel = crewTravel.add(sharedTravel);
  const totalAccommodation = accommodationTotal(state);
  return { crew, totalCrew, crewTravel, sharedTravel, totalTravel, totalAccommodation, beforeContingency: totalCrew.add(totalTravel).add(totalAccommodation) };
}

/** Rooms × rate × nights. */
export function accommodationTotal(state: Pick<OfferState, 'accommodation_rooms' | 'accommodation_rate' | 'accommodation_nights'>): Decimal {
  return toDecimal(state.accommodation_rooms).mul(toDecimal(state.accommodation_rate)).mul(toDecimal(state.accommodation_nights));
}

/**
 * Every figure of the offer at `rate`. Only the contingency's share depends on `budget_contingency`, so a
 * changed contingency is priced again from the state and the same rate, without asking for one.
 */
export function offerFigures(state: OfferState, rate: Decimal): OfferFigures {
  const income = offerIncome(state, rate);
  const costs = offerCosts(state);
  const contingencyPercent = toDecimal(state.budget_contingency);
  const contingencyAmount = costs.beforeContingency.percent(contingencyPercent);
  const totalExpenses = costs.beforeContingency.add(contingencyAmount);
  return { ...income, ...costs, contingencyPercent, contingencyAmount, totalExpenses, estimatedProfit: income.netIncomeGbp.sub(totalExpenses) };
}

/** Crew members with a travel cost above 0 (the "Crew Travel (n people)" count). */
export function crewWithTravelCost(state: OfferState): number {
  return state.crew_travel_costs.filter((entry) => toDecimal(entry.travel_cost).isPositive()).length;
}
