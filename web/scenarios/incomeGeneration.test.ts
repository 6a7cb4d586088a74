import { describe, expect, it } from 'vitest';
import type { EntityRecord, TourRecord } from '../store/entityMap';
import { generatedIncome, generatedIncomeId, shouldGenerateIncome, showDatesOf } from './incomeGeneration';

const tour = (fields: Partial<TourRecord>) => ({ id: 'tour-1', name: 'Tour', start_date: '2025-06-01', expected_income_gbp: 1000, ...fields }) as TourRecord;
const date = (fields: Partial<EntityRecord<'TourvaneTourDate'>>) => ({ id: fields.date, tour_id: 'tour-1', day_type: 'show', ...fields }) as EntityRecord<'TourvaneTourDate'>;
const dates = [date({ date: '2025-06-01', name: 'O2', city: 'London' }), date({ date: '2025-06-02', name: 'Apollo', city: 'Manchester', country: 'United Kingdom' }), date({ date: '2025-06-03', name: 'Hotel', day_type: 'travel' })];

describe('income generation', () => {
  it.each([
    ['a tour ready to fill', {}, 0, false, true],
    ['a tour that already has income', {}, 1, false, false],
    ['a tour with a saved version', {}, 0, true, false],
    ['no start date', { start_date: null }, 0, false, false],
    ['no expected income', { expected_income_gbp: null }, 0, false, false],
    ['an expected income of 0', { expected_income_gbp: 0 }, 0, false, false],
    ['a negative expected income', { expected_income_gbp: -5 }, 0, false, false],
  ])('%s', (_label, fields, incomeCount, hasSnapshot, expected) => {
    expect(shouldGenerateIncome({ tour: tour(fields), incomeCount, hasSnapshot, showDates: showDatesOf(dates) })).toBe(expected);
  });

  it('shares the expected income over the show dates with ids every device derives alike', async () => {
    const records = await generatedIncome(tour({ expected_income_gbp: 1000, home_country: 'Ireland' }), showDatesOf(dates));
    expect(records.map((r) => [r.description, r.amount, r.net_income_gbp, r.country, r.scenario_id])).toEqual([
      ['O2 - London', 500, 500, 'Ireland', null],
      ['Apollo - Manchester', 500, 500, 'United Kingdom', null],
    ]);
    expect(records[0].id).toBe(await generatedIncomeId('tour-1', '2025-06-01'));
    expect(records[0].id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(records[0].id).not.toBe(await generatedIncomeId('tour-2', '2025-06-01'));
  });
});
