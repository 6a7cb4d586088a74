// Income for a tour that has none yet: one entry per show date sharing the tour's expected income. Only a
// positive expected income is shared out, and each entry's id is a name-based UUID of the tour and the show
// date's day, so every device that fills the tour writes the same records instead of copies.

import { moneyQuotient, toDecimal, toStoredAmount } from '../budget/money';
import { nameBasedUuid } from '../budget/model/defaultScenarioId';
import type { IncomeRecord } from '../budget/model/records';
import type { EntityRecord, TourRecord } from '../store/entityMap';
import { BASELINE_NOTE } from '../budget/versions/versionRules';
import { dayTypeKeyOf } from '../daysheets/dayTypes';

type ShowDate = EntityRecord<'TourvaneTourDate'>;

// The namespace of generated income ids (a fixed random UUID of this application).
const GENERATED_INCOME_NAMESPACE = '3b8e5d21-7c4f-4a96-b0e2-91d7f6a3c845';

export const GENERATED_INCOME_NOTE = 'Auto-generated from existing venues';

/** The show dates income is generated for: the tour's dates typed as show days (a missing or unknown type reads as one, as in the day sheets). */
export function showDatesOf(dates: readonly ShowDate[]): ShowDate[] {
  return dates.filter((d) => typeof d.date === 'string' && d.date !== '' && dayTypeKeyOf(d.day_type as string | null | undefined) === 'show_day');
}

/**
 * Whether a saved version of the budget stops the generation. The page writes an automatic "Baseline" version
 * of its own as soon as it opens, before anyone has seen the budget; only versions that follow a change (an
 * autosave) or that someone saved count.
 */
export function versionBlocksGeneration(version: { is_auto?: boolean | null; change_note?: string | null }): boolean {
  return !(version.is_auto === true && version.change_note === BASELINE_NOTE);
}

/** Whether the tour is filled: no income yet, a start date, no saved version, show dates, a positive expected income. */
export function shouldGenerateIncome(input: { tour: TourRecord; incomeCount: number; hasSnapshot: boolean; showDates: readonly ShowDate[] }): boolean {
  return (
    input.incomeCount === 0 &&
    Boolean(input.tour.start_date) &&
    !input.hasSnapshot &&
    input.showDates.length > 0 &&
    toDecimal(input.tour.expected_income_gbp as number | null | undefined).isPositive()
  );
}

export function generatedIncomeId(tourId: string, day: string): Promise<string> {
  return nameBasedUuid(GENERATED_INCOME_NAMESPACE, `${tourId}/${day}`);
}

export async function generatedIncome(tour: TourRecord, showDates: readonly ShowDate[]): Promise<Partial<IncomeRecord>[]> {
  const share = toStoredAmount(moneyQuotient(tour.expected_income_gbp as number, showDates.length));
  return Promise.all(
    showDates.map(async (date) => ({
      id: await generatedIncomeId(tour.id, date.date as string),
      tour_id: tour.id,
      scenario_id: null,
      description: `${date.name || date.venue_name || ''} - ${date.city || date.venue_city || ''}`,
      date: date.date,
      amount: share,
      amount_gbp: share,
      net_income_gbp: share,
      currency: (tour.budget_currency as string | null | undefined) || 'GBP',
      exchange_rate_to_gbp: 1,
      country: date.country || (tour.home_country as string | null | undefined) || '',
      location: date.city || date.venue_city || '',
      withholding_tax_rate: 0,
      withholding_tax_amount_gbp: 0,
      agent_commission_rate: 0,
      agent_commission_amount_gbp: 0,
      buyout_amount: 0,
      buyout_amount_gbp: 0,
      buyout_commissioned: false,
      deal_notes: GENERATED_INCOME_NOTE,
    })),
  );
}
