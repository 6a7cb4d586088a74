// The budgeted figure of each kind of line, computed by the editors when a line is saved. Inputs arrive as
// typed text or stored numbers; an empty or unreadable input counts as 0 unless a rule says otherwise.
import { Decimal, type DecimalInput, moneyQuotient, toDecimal } from '../money';
import { busExpenseGroupOf } from './busExpenseTypes';
import { applyVat, type VatFigures } from './vat';

export const DIESEL_MPG = 24;
export const LITRES_PER_GALLON = '4.54609';
export const DEFAULT_DIESEL_PRICE_PER_LITRE = '1.50';

type Input = DecimalInput | null | undefined;

/** A count that means "at least one" when empty or zero (days of a day rate, parking days). */
function atLeastOne(value: Input): Decimal {
  const count = toDecimal(value);
  return count.isZero() ? Decimal.from(1) : count;
}

/** Salary: show-day rate × show days + travel-day rate × travel days, to the cent. */
export function salaryTotal(line: {
  show_day_rate?: Input;
  number_of_show_days?: Input;
  travel_day_rate?: Input;
  number_of_travel_days?: Input;
}): Decimal {
  return toDecimal(line.show_day_rate)
    .mul(toDecimal(line.number_of_show_days))
    .add(toDecimal(line.travel_day_rate).mul(toDecimal(line.number_of_travel_days)))
    .roundCents();
}

/** Per diems of a crew member: rate × (show days + travel days). */
export function perDiemTotal(rate: Input, showDays: Input, travelDays: Input): Decimal {
  return toDecimal(rate).mul(toDecimal(showDays).add(toDecimal(travelDays))).roundCents();
}

/** One night of rooms: rooms × rate per room, then VAT. */
export function accommodationFigures(line: { number_of_rooms?: Input; rate_per_room?: Input; vat_treatment?: unknown }): VatFigures {
  return applyVat(toDecimal(line.number_of_rooms).mul(toDecimal(line.rate_per_room)), line.vat_treatment);
}

/** Gallons of diesel for a distance at 24 miles per gallon (exact quotient). */
export function dieselGallons(miles: Input): Decimal {
  return moneyQuotient(toDecimal(miles), DIESEL_MPG);
}

export function dieselLitres(miles: Input): Decimal {
  return dieselGallons(miles).mul(LITRES_PER_GALLON);
}

/** Fuel cost of a distance, 0 when miles or price is missing; rounded to the cent where it is stored. */
export function dieselCost(miles: Input, pricePerLitre: Input): Decimal {
  if (toDecimal(miles).isZero() || toDecimal(pricePerLitre).isZero()) return Decimal.ZERO;
  return dieselLitres(miles).mul(toDecimal(pricePerLitre)).roundCents();
}

export interface BusInputs {
  expense_type?: string | null;
  bus_day_rate?: Input;
  number_of_days?: Input;
  miles_driven?: Input;
  diesel_price_per_litre?: Input;
  parking_daily_rate?: Input;
  parking_num_days?: Input;
  toll_cost?: Input;
  perishables_cost?: Input;
  fixed_cost?: Input;
  vat_treatment?: unknown;
}

/** The base of a bus and trucking line by its type's group (any other key: 0). */
export function busExpenseBase(line: BusInputs): Decimal {
  switch (busExpenseGroupOf(line.expense_type)) {
    case 'day_rate':
      return toDecimal(line.bus_day_rate).mul(atLeastOne(line.number_of_days));
    case 'mileage':
      return dieselCost(line.miles_driven, line.diesel_price_per_litre);
    case 'parking':
      return toDecimal(line.parking_daily_rate).mul(atLeastOne(line.parking_num_days)).roundCents();
    case 'tolls':
      return toDecimal(line.toll_cost);
    case 'perishables':
      return toDecimal(line.perishables_cost);
    case 'fixed_cost':
      return toDecimal(line.fixed_cost);
    default:
      return Decimal.ZERO;
  }
}

export function busExpenseFigures(line: BusInputs): VatFigures {
  return applyVat(busExpenseBase(line), line.vat_treatment);
}

/** Another line: quantity × unit cost (empty quantity: 0 in the product), then VAT. */
export function budgetItemFigures(line: { quantity?: Input; unit_cost?: Input; vat_treatment?: unknown }): VatFigures {
  return applyVat(toDecimal(line.quantity).mul(toDecimal(line.unit_cost)), line.vat_treatment);
}

/** The quantity stored with an item: the number entered, or 1 when empty or zero. */
export function storedQuantity(quantity: Input): number {
  return atLeastOne(quantity).toNumber();
}
