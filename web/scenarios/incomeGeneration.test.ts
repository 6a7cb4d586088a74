// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { EntityRecord, TourRecord } from '../store/entityMap';
import { generatedIncome, generatedIncomeId, shouldGenerateIncome, showDatesOf, versionBlocksGeneration } from './incomeGeneration';

const tour = (fields: Partial<TourRecord>) => ({ id: 'tour-1', name: 'Tour', start_date: '2025-06-01', expected_income_gbp: 1000, ...fields }) as TourRecord;
const date = (fields: Partial<EntityRecord<'TourvaneTourDate'>>) => ({ id: fields.date, tour_id: 'tour-1', day_type: 'show_day', ...fields }) as EntityRecord<'TourvaneTourDate'>;
const dates = [date({ date: '2025-06-01', name: 'O2', city: 'London' }), date({ date: '2025-06-02', name: 'Apollo', city: 'Manchester', country: 'United Kingdom' }), date({ date: '2025-06-03', name: 'Hotel', day_type: 'travel_day' }), date({ date: '2025-06-04', name: 'Club', city: 'Leeds', day_type: null })];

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

  it.each([
    ['the page\'s own opening baseline', { is_auto: true, change_note: 'Baseline' }, false],
    ['an autosave after a change', { is_auto: true, change_note: null }, true],
    ['a version someone saved', { is_auto: false, change_note: 'Before the promoter call' }, true],
    ['a version someone saved and named Baseline', { is_auto: false, change_note: 'Baseline' }, true],
  ])('%s', (_label, version, blocks) => {
    expect(versionBlocksGeneration(version)).toBe(blocks);
  });

  it('shares the expected income over the show dates with ids every device derives alike', async () => {
    const records = await generatedIncome(tour({ expected_income_gbp: 1000, home_country: 'Ireland' }), showDatesOf(dates));
    expect(records.map((r) => [r.description, r.amount, r.net_income_gbp, r.country, r.scenario_id])).toEqual([
      ['O2 - London', 333.33, 333.33, 'Ireland', null],
      ['Apollo - Manchester', 333.33, 333.33, 'United Kingdom', null],
      ['Club - Leeds', 333.33, 333.33, 'Ireland', null],
    ]);
    expect(records[0].id).toBe(await generatedIncomeId('tour-1', '2025-06-01'));
    expect(records[0].id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(records[0].id).not.toBe(await generatedIncomeId('tour-2', '2025-06-01'));
  });
});
