// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { Decimal, sumDecimals } from '../money';
import { BUDGET_CATEGORIES, BUDGET_PARENT_TABS, BUDGET_SECTION_TITLES, customCategoryKey, customCategoryProblem } from './categories';
import { BUS_EXPENSE_TYPES, busExpenseTypeLabel } from './busExpenseTypes';
import { nameBasedUuid } from './defaultScenarioId';
import { pounds, varianceText } from './display';
import { lineActualParts } from './lineActual';
import {
  accommodationFigures,
  budgetItemFigures,
  busExpenseFigures,
  dieselGallons,
  dieselLitres,
  perDiemTotal,
  salaryTotal,
  storedQuantity,
} from './lineFormulas';
import { linesOfScenario } from './scenarioLines';
import { budgetPerDay, contingencyAmount, subtotalOf } from './totals';
import { vatDescription } from './vat';

const sources = (over: Partial<Parameters<typeof lineActualParts>[2]> = {}) => ({ manualActuals: [], allocations: [], adjustments: [], ...over });

describe('budgeted figure of a line', () => {
  it.each([
    ['salary 250 × 3 + 100 × 1.5', () => salaryTotal({ show_day_rate: 250, number_of_show_days: 3, travel_day_rate: 100, number_of_travel_days: 1.5 }), '900.00'],
    ['per diems 40 × (3 + 2)', () => perDiemTotal(40, 3, 2), '200.00'],
    ['2 rooms × 100 plus VAT', () => accommodationFigures({ number_of_rooms: 2, rate_per_room: 100, vat_treatment: 'plus_vat' }).total, '240.00'],
    ['its VAT', () => accommodationFigures({ number_of_rooms: 2, rate_per_room: 100, vat_treatment: 'plus_vat' }).vat, '40.00'],
    ['2 rooms × 100 inclusive', () => accommodationFigures({ number_of_rooms: 2, rate_per_room: 100, vat_treatment: 'inclusive' }).total, '200.00'],
    ['inclusive VAT 200 − 200 ÷ 1.2', () => accommodationFigures({ number_of_rooms: 2, rate_per_room: 100, vat_treatment: 'inclusive' }).vat, '33.33'],
    ['no VAT', () => accommodationFigures({ number_of_rooms: '1.5', rate_per_room: '80' }).total, '120.00'],
    ['240 miles at 1.50 per litre', () => busExpenseFigures({ expense_type: 'mileage', miles_driven: 240, diesel_price_per_litre: 1.5 }).total, '68.19'],
    ['mileage without a price', () => busExpenseFigures({ expense_type: 'mileage', miles_driven: 240 }).total, '0.00'],
    ['day rate 500 with 0 days', () => busExpenseFigures({ expense_type: 'sleeper_bus', bus_day_rate: 500, number_of_days: 0 }).total, '500.00'],
    ['day rate 450 × 2.5 days plus VAT', () => busExpenseFigures({ expense_type: 'truck_hire', bus_day_rate: 450, number_of_days: 2.5, vat_treatment: 'plus_vat' }).total, '1350.00'],
    ['parking with empty days', () => busExpenseFigures({ expense_type: 'parking', parking_daily_rate: 25, parking_num_days: '' }).total, '25.00'],
    ['tolls', () => busExpenseFigures({ expense_type: 'tolls', toll_cost: '12.40' }).total, '12.40'],
    ['unknown type', () => busExpenseFigures({ expense_type: 'other', fixed_cost: 99 }).total, '0.00'],
    ['quantity 3 × 0.1', () => budgetItemFigures({ quantity: 3, unit_cost: 0.1 }).total, '0.30'],
    ['empty quantity counts 0 in the product', () => budgetItemFigures({ quantity: '', unit_cost: 50 }).total, '0.00'],
  ])('%s', (_, compute, expected) => {
    expect(compute().toFixed(2)).toBe(expected);
  });

  it('shows the fuel used and stores 1 for an empty quantity', () => {
    expect(dieselGallons(240).toFixed(2)).toBe('10.00');
    expect(dieselLitres(240).toFixed(2)).toBe('45.46');
    expect(dieselLitres(240).toFixed(1)).toBe('45.5');
    expect(storedQuantity('')).toBe(1);
    expect(storedQuantity('2.5')).toBe(2.5);
  });

  it.each([
    ['plus_vat', 40, 'Plus VAT (£40.00 VAT)'],
    ['inclusive', 33.33, 'Inclusive of VAT (£33.33 VAT)'],
    ['inclusive', 0, 'Inclusive of VAT'],
    ['no_vat', 0, ''],
  ])('VAT of %s %s reads %j', (treatment, vat, text) => {
    expect(vatDescription(treatment, vat)).toBe(text);
  });
});

describe('actual of a line', () => {
  const allocation = { id: 'a', created_at: '', updated_at: '', budget_line_type: 'salary', budget_line_id: 'l1', allocated_amount: 200 };
  const adjustment = { id: 'j', created_at: '', updated_at: '', line_type: 'salary', line_item_id: 'l1', amount: -50 };
  const manual = { id: 'm', created_at: '', updated_at: '', line_type: 'salary', line_item_id: 'l1', amount: 80 };
  it.each([
    ['allocations and an adjustment', sources({ allocations: [allocation], adjustments: [adjustment] }), '150.00'],
    ['a manual override wins', sources({ allocations: [allocation], adjustments: [adjustment], manualActuals: [manual] }), '80.00'],
    ['another line type does not count', sources({ allocations: [{ ...allocation, budget_line_type: 'accommodation' }] }), '0.00'],
    ['0.10 + 0.20 allocated', sources({ allocations: [{ ...allocation, allocated_amount: 0.1 }, { ...allocation, id: 'b', allocated_amount: 0.2 }] }), '0.30'],
  ])('%s', (_, given, expected) => {
    expect(lineActualParts('salary', 'l1', given).actual.toFixed(2)).toBe(expected);
  });

  it('shows a fully spent line of 0.30 as "+£0.00", never as a negative figure', () => {
    const actual = sumDecimals([0.1, 0.2]);
    expect(varianceText(Decimal.from(0.3).sub(actual))).toEqual({ text: '+£0.00', negative: false });
    expect(varianceText(-20)).toEqual({ text: '£20.00', negative: true });
  });
});

describe('scenario lines and totals', () => {
  const line = (id: string, scenario_id: unknown, order?: number) => ({ id, scenario_id, order });
  const records = [line('a', null, 2), line('b', 's1', 1), line('c', '', 0), line('d', undefined), line('e', 's2')];
  it.each([
    ['the default scenario takes its own and the empty ones', 's1', true, ['c', 'd', 'b', 'a']],
    ['another scenario only its own', 's2', false, ['e']],
    ['no scenario: the empty ones', null, false, ['c', 'd', 'a']],
  ])('%s', (_, scenario, isDefault, ids) => {
    expect(linesOfScenario(records, scenario as string | null, isDefault as boolean).map((r) => r.id)).toEqual(ids);
  });

  it('ten lines of 0.10 add up to £1.00 and every budget item counts, listed or not', () => {
    const items = Array.from({ length: 10 }, (_, i) => ({ id: `i${i}`, created_at: '', updated_at: '', category: 'misc_expenses', total_cost: 0.1 }));
    const total = subtotalOf({ salaries: [], accommodations: [], busExpenses: [], budgetItems: items });
    expect(`Total Budget: ${pounds(total)}`).toBe('Total Budget: £1.00');
    const odd = [{ id: 'x', created_at: '', updated_at: '', category: 'accommodation', total_cost: 5 }];
    expect(subtotalOf({ salaries: [], accommodations: [], busExpenses: [], budgetItems: odd }).toString()).toBe('5');
  });

  it.each([
    ['percentage', 10, '12000', '1200'],
    ['fixed', 0, '12000', '0'],
    ['fixed', 750, '12000', '750'],
    ['none', 10, '12000', '0'],
  ] as const)('contingency %s %s on %s adds %s', (type, value, subtotal, expected) => {
    expect(contingencyAmount(subtotal, { type, value: Decimal.from(value) }).toString()).toBe(expected);
  });

  it('budget per day counts both ends of the tour', () => {
    const perDay = budgetPerDay('1000', '2026-06-01', '2026-06-04');
    expect(perDay?.days).toBe(4);
    expect(perDay?.perDay.toFixed(2)).toBe('250.00');
    expect(budgetPerDay('1000', '2026-06-01', null)).toBeNull();
  });
});

describe('categories', () => {
  it('keeps the built-in order, tabs and both airfare titles', () => {
    expect(BUDGET_CATEGORIES.map((c) => c.key)).toEqual([
      'salaries', 'per_diems', 'accommodation', 'airfares_ground_transport', 'bus_expenses',
      'production_expenses', 'production_rehearsal_expenses', 'misc_expenses',
    ]);
    expect(BUDGET_PARENT_TABS.map((t) => t.label)).toEqual(['Salaries', 'Accommodation & Transport', 'Other Expenses']);
    expect(BUDGET_CATEGORIES[3].label).toBe('Airfares & Ground Transport');
    expect(BUDGET_SECTION_TITLES.airfares_ground_transport).toBe('Airfares & Ground Transportation');
    expect(BUS_EXPENSE_TYPES).toHaveLength(25);
  });

  it.each([
    ['  Merch  Stand! ', 'merch_stand'],
    ['Marketing', 'marketing'],
    ['Équipe 2', 'quipe_2'],
  ])('%j has the key %s', (label, key) => {
    expect(customCategoryKey(label)).toBe(key);
  });

  it('refuses a name that clashes with a built-in or custom key', () => {
    expect(customCategoryProblem('merch stand', ['merch_stand'])).toBe('A category with this name already exists');
    expect(customCategoryProblem('Per Diems', [])).toBe('A category with this name already exists');
    expect(customCategoryProblem('Merch Stand', [])).toBeNull();
  });

  it.each([
    [{ expense_type: 'custom', custom_expense_type: 'Equipment Transport' }, 'Equipment Transport'],
    [{ expense_type: 'custom' }, 'Custom'],
    [{ expense_type: 'other' }, 'other'],
    [{ expense_type: 'tolls' }, 'Tolls'],
  ])('bus type %j reads %s', (line, label) => {
    expect(busExpenseTypeLabel(line)).toBe(label);
  });
});

describe('default scenario id', () => {
  it('is the standard version 5 UUID of the name, the same on every call', async () => {
    // The DNS namespace example of RFC 4122's successors: www.example.com.
    expect(await nameBasedUuid('6ba7b810-9dad-11d1-80b4-00c04fd430c8', 'www.example.com')).toBe('2ed6657d-e927-568b-95e1-2665a8aea6a2');
  });
});
