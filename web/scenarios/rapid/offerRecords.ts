// What an offer writes: the saved `RapidBudget` record, and the records of the tour an offer becomes (the tour
// in status "offer", its show date, the fee as income, crew pay, per diems, travel and the stay). The
// builders are plain functions; `offerToTour` writes their records in order through the entity interface.
import { formatDateSafe } from '../../foundation/dateUtils';
import { toDecimal, toStoredAmount, type Decimal } from '../../budget/money';
import type { OfferFigures } from './offerFigures';
import type { OfferState } from './offerState';
import { crewTravelMethodLabel } from './offerTables';
import { linkNewTour, type ModuleLinkStore } from '../../teams/artists/moduleLinks';

type Row = Record<string, unknown>;

const stored = (value: Decimal) => toStoredAmount(value);
const plain = (value: string) => toDecimal(value).toNumber();
const wholeNumber = (value: string) => Math.trunc(toDecimal(value).toNumber());

/** Every field of the wizard and its results, as the saved `RapidBudget` record holds them. */
export function rapidBudgetRecord(state: OfferState, figures: OfferFigures): Row {
  const crewCosts = new Map(figures.crew.map((cost) => [cost.member.id, cost]));
  return {
    status: 'completed',
    venue_name: state.venue_name.trim(),
    venue_city: state.venue_city.trim(),
    venue_country: state.venue_country,
    show_date: state.show_date,
    offer_amount: plain(state.offer_amount),
    offer_currency: state.offer_currency,
    buyout_amount: plain(state.buyout_amount),
    withholding_tax_rate: plain(state.withholding_tax_rate),
    agent_commission_rate: plain(state.agent_commission_rate),
    offer_notes: state.offer_notes,
    artist_id: state.artist_id || null,
    artist_name: state.artist_name,
    selected_crew_ids: state.selected_crew_ids,
    crew_data: state.crew_data.map((member) => {
      const cost = crewCosts.get(member.id);
      return {
        ...member,
        show_cost: cost ? stored(cost.showCost) : 0,
        travel_cost: cost ? stored(cost.travelCost) : 0,
        per_diem_cost: cost ? stored(cost.perDiemCost) : 0,
        total_cost: cost ? stored(cost.totalCost) : 0,
      };
    }),
    travel_days_required: state.travel_days_required,
    number_of_travel_days: wholeNumber(state.number_of_travel_days),
    travel_method: state.travel_method,
    splitter_start_location: state.splitter_start_location,
    travel_costs: state.travel_costs.map((cost) => ({ id: cost.id, description: cost.description, amount: plain(cost.amount) })),
    crew_travel_costs: state.crew_travel_costs.map((entry) => ({ ...entry, travel_cost: plain(entry.travel_cost) })),
    accommodation_rooms: wholeNumber(state.accommodation_rooms),
    accommodation_rate: plain(state.accommodation_rate),
    accommodation_nights: wholeNumber(state.accommodation_nights),
    exchange_rate: figures.rate.toNumber(),
    offer_amount_gbp: stored(figures.offerGbp),
    buyout_amount_gbp: stored(figures.buyoutGbp),
    withholding_tax_amount: stored(figures.withholdingGbp),
    agent_commission_amount: stored(figures.commissionGbp),
    net_income_gbp: stored(figures.netIncomeGbp),
    total_crew_costs: stored(figures.totalCrew),
    total_travel_costs: stored(figures.totalTravel),
    total_accommodation: stored(figures.totalAccommodation),
    budget_contingency: state.budget_contingency,
    contingency_amount: stored(figures.contingencyAmount),
    total_expenses: stored(figures.totalExpenses),
    estimated_profit: stored(figures.estimatedProfit),
  };
}

/** "O2 Academy - Jun 2025": the venue and the show's month. */
export function offerTourName(state: Pick<OfferState, 'venue_name' | 'show_date'>): string {
  return `${state.venue_name.trim()} - ${formatDateSafe(state.show_date, 'MMM yyyy', '')}`.trim();
}

export interface OfferTourRecords {
  tour: Row;
  showDate: Row;
  income: Row;
  salaries: Row[];
  budgetLines: Row[];
  accommodation: Row | null;
}

/**
 * The records of the tour `tourId` made from an offer. None names a scenario: they belong to the tour's
 * default scenario. The contingency stays with the offer.
 */
export function offerTourRecords(state: OfferState, figures: OfferFigures, tourId: string): OfferTourRecords {
  const venue = state.venue_name.trim();
  const city = state.venue_city.trim();
  const travelDays = toDecimal(state.number_of_travel_days);
  const salaries: Row[] = [];
  const budgetLines: Row[] = [];
  for (const member of state.crew_data) {
    const showRate = toDecimal(member.show_day_rate);
    const travelRate = toDecimal(member.travel_day_rate);
    salaries.push({
      tour_id: tourId,
      crew_name: member.crew_name,
      role: member.role,
      show_day_rate: member.show_day_rate,
      travel_day_rate: member.travel_day_rate,
      number_of_show_days: 1,
      number_of_travel_days: travelDays.toNumber(),
      total_cost: stored(showRate.add(travelRate.mul(travelDays))),
    });
    const perDiem = toDecimal(member.per_diem_rate);
    if (perDiem.isPositive()) {
      const days = travelDays.add(1);
      budgetLines.push({
        tour_id: tourId,
        category: 'per_diems',
        description: 'Per Diems - ' + member.crew_name,
        quantity: days.toNumber(),
        unit_cost: member.per_diem_rate,
        total_cost: stored(perDiem.mul(days)),
      });
    }
  }
  for (const cost of state.travel_costs) {
    const amount = stored(toDecimal(cost.amount));
    budgetLines.push({ tour_id: tourId, category: 'airfares_ground_transport', description: cost.description, quantity: 1, unit_cost: amount, total_cost: amount });
  }
  for (const entry of state.crew_travel_costs) {
    const cost = toDecimal(entry.travel_cost);
    if (!cost.isPositive()) continue;
    const note = entry.note.trim();
    budgetLines.push({
      tour_id: tourId,
      category: 'airfares_ground_transport',
      description: `Travel - ${entry.crew_name} (${crewTravelMethodLabel(entry.travel_method)})${note ? ': ' + note : ''}`,
      quantity: 1,
      unit_cost: stored(cost),
      total_cost: stored(cost),
    });
  }
  const rooms = toDecimal(state.accommodation_rooms);
  const nights = toDecimal(state.accommodation_nights);
  const accommodation =
    rooms.isPositive() && nights.isPositive()
      ? {
          tour_id: tourId,
          date: state.show_date,
          location: city,
          number_of_rooms: rooms.toNumber(),
          rate_per_room: plain(state.accommodation_rate),
          total_cost: stored(figures.totalAccommodation),
        }
      : null;
  return {
    tour: {
      id: tourId,
      name: offerTourName(state),
      artist_name: state.artist_name,
      artist_id: state.artist_id || null,
      start_date: state.show_date,
      end_date: state.show_date,
      status: 'offer',
      budget_currency: 'GBP',
      notes: state.offer_notes,
    },
    showDate: { tour_id: tourId, name: venue, city, country: state.venue_country, date: state.show_date, order: 0 },
    income: {
      tour_id: tourId,
      description: venue,
      date: state.show_date,
      amount: stored(figures.offer),
      currency: state.offer_currency,
      exchange_rate_to_gbp: figures.rate.toNumber(),
      amount_gbp: stored(figures.offerGbp),
      country: state.venue_country,
      location: city,
      withholding_tax_rate: plain(state.withholding_tax_rate),
      withholding_tax_amount_gbp: stored(figures.withholdingGbp),
      agent_commission_rate: plain(state.agent_commission_rate),
      agent_commission_amount_gbp: stored(figures.commissionGbp),
      buyout_amount: stored(figures.buyout),
      buyout_amount_gbp: stored(figures.buyoutGbp),
      net_income_gbp: stored(figures.netIncomeGbp),
      deal_notes: state.offer_notes,
    },
    salaries,
    budgetLines,
    accommodation,
  };
}

interface Creator {
  create(data: Row): Promise<{ id: string }>;
}

export interface OfferTourEntities {
  Tour: Creator;
  TourModuleLink: ModuleLinkStore;
  TourvaneTourDate: Creator;
  Income: Creator;
  SalaryLineItem: Creator;
  BudgetLineItem: Creator;
  AccommodationLineItem: Creator;
}

/**
 * Writes the tour of an offer and its records, one at a time and in order; answers the tour's id. A failure
 * stops the conversion and is thrown; the records already written stay.
 */
export async function offerToTour(entities: OfferTourEntities, state: OfferState, figures: OfferFigures, tourId: string): Promise<string> {
  const records = offerTourRecords(state, figures, tourId);
  const tour = await entities.Tour.create(records.tour);
  await linkNewTour(entities.TourModuleLink, tour.id, null);
  await entities.TourvaneTourDate.create(records.showDate);
  await entities.Income.create(records.income);
  for (const salary of records.salaries) await entities.SalaryLineItem.create(salary);
  for (const line of records.budgetLines) await entities.BudgetLineItem.create(line);
  if (records.accommodation) await entities.AccommodationLineItem.create(records.accommodation);
  return tour.id;
}
