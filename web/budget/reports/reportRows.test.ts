// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AccommodationLine, BusExpenseLine, IncomeRecord } from '../model/records';
import { busUnits, groupConsolidatedAccommodation, incomeDeductions, isForeignIncome, reportDay } from './reportRows';

const night = (id: string, date: string, fields: Record<string, unknown> = {}) => ({ id, date, total_cost: 100, vat_amount: 0, ...fields }) as unknown as AccommodationLine;

describe('report rows', () => {
  it('folds a consolidated group into one row where its first line stood and lists undated rows last', () => {
    const rows = groupConsolidatedAccommodation([
      night('undated', '', { order: 0 }),
      night('g2', '2025-06-03', { is_consolidated: true, bulk_group_id: 'g', order: 2, hotel_name: 'Later' }),
      night('g1', '2025-06-02', { is_consolidated: true, bulk_group_id: 'g', order: 1, hotel_name: 'First', vat_amount: 20 }),
      night('single', '2025-06-01', { order: 3 }),
      night('loose', '2025-06-02', { bulk_group_id: 'h', order: 4 }),
    ]);
    expect(rows.map((r) => [r.nights.map((n) => n.id), r.firstDate, r.lastDate, r.total.toString(), r.vat.toString(), r.first.hotel_name ?? null])).toEqual([
      [['single'], '2025-06-01', '2025-06-01', '100', '0', null],
      [['g1', 'g2'], '2025-06-02', '2025-06-03', '200', '20', 'First'],
      [['loose'], '2025-06-02', '2025-06-02', '100', '0', null],
      [['undated'], '', '', '100', '0', null],
    ]);
  });

  it.each([
    ['day rate', { bus_day_rate: 500, number_of_days: 3 }, false, '500', '3'],
    ['parking', { parking_daily_rate: 20, parking_num_days: 0 }, false, '20', '1'],
    ['mileage', { miles_driven: 240, diesel_price_per_litre: 1.5 }, false, '1.5', '240'],
    ['fixed cost in the PDF', { fixed_cost: 80 }, false, null, '1'],
    ['fixed cost in the workbook', { fixed_cost: 80 }, true, '80', '1'],
  ])('a %s line: unit cost and units', (_name, fields, withFixedCost, unitCost, units) => {
    const result = busUnits({ id: 'b', ...fields } as unknown as BusExpenseLine, { withFixedCost });
    expect([result.unitCost?.toString() ?? null, result.units.toString()]).toEqual([unitCost, units]);
  });

  it.each([
    ['split with a commissioned buyout', { guaranteed_amount_gbp: 8500, potential_amount_gbp: 1000, agent_commission_rate: 10, withholding_tax_rate: 15, buyout_amount_gbp: 425, buyout_commissioned: true }, ['8500', '1000', '892.5', '100', '1275', '150']],
    ['buyout not commissioned', { guaranteed_amount_gbp: 8500, agent_commission_rate: 10, buyout_amount_gbp: 425 }, ['8500', '0', '850', '0', '0', '0']],
    ['no split: the whole amount is guaranteed', { amount_gbp: 1000, potential_amount_gbp: 0, agent_commission_rate: 20, withholding_tax_rate: 10 }, ['1000', '0', '200', '0', '100', '0']],
  ])('deductions of an entry, %s', (_name, fields, expected) => {
    const d = incomeDeductions({ id: 'i', ...fields } as unknown as IncomeRecord);
    expect([d.guaranteed, d.potential, d.agentGuaranteed, d.agentPotential, d.whtGuaranteed, d.whtPotential].map((v) => v.toString())).toEqual(expected);
  });

  it.each([
    [{ currency: 'EUR', exchange_rate_to_gbp: 0.85 }, true],
    [{ currency: 'EUR', exchange_rate_to_gbp: 1 }, false],
    [{ currency: 'GBP', exchange_rate_to_gbp: 1 }, false],
    [{ currency: 'USD' }, false],
  ])('%o is foreign: %s', (fields, foreign) => expect(isForeignIncome({ id: 'i', ...fields } as unknown as IncomeRecord)).toBe(foreign));

  it.each([
    ['2025-06-05', '5 Jun 2025'],
    ['2025-09-01T10:00:00Z', '1 Sep 2025'],
    ['', ''],
    [null, ''],
  ])('the day %s is printed %s', (value, text) => expect(reportDay(value)).toBe(text));
});
