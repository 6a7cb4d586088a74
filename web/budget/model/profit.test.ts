// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { Decimal } from '../money';
import { pounds, wholePounds } from './display';
import { budgetSettings, commissionOn, summaryFigures, summaryIncome } from './profit';

const base = { created_at: '', updated_at: '' };
const lines = {
  salaries: [{ ...base, id: 's', total_cost: 900 }],
  accommodations: [{ ...base, id: 'a', total_cost: 240 }],
  busExpenses: [],
  budgetItems: [{
    ...base, id: 'b', category: 'production_expenses', total_cost: 1000,
    payer_allocations: [{ payer: 'funding', funding_source_id: 'A', amount: 300 }, { payer: 'promoter', amount: 200 }],
  }],
};
const inputs = {
  lines,
  incomes: [{
    ...base, id: 'i', guaranteed_net_gbp: 6757.5, guaranteed_amount_gbp: 8500, actual_received_gbp: 5000,
    actual_agent_commission_gbp: 500, actual_wht_gbp: 750,
  }],
  fundingSources: [{ ...base, id: 'A', exclude_from_mgmt_comm: true }],
  expenses: [{ ...base, id: 'e', amount: 1000 }],
  sources: {
    manualActuals: [],
    adjustments: [],
    allocations: [{ ...base, id: 'x', expense_id: 'e', budget_line_type: 'budget_line_item', budget_line_id: 'b', allocated_amount: 1000 }],
  },
  contingency: { type: 'percentage' as const, value: Decimal.from(10) },
  pct: 10,
};

describe('profit figures of the worked budget', () => {
  it('summary: the same P/L and the hero line', () => {
    const figures = summaryFigures(inputs);
    expect(pounds(figures.guaranteed.profit)).toBe('£4,443.15');
    expect(pounds(figures.live.profit)).toBe('£2,475.00');
    const used = Math.round(figures.actualSpent.div(figures.totalExpenses, 12).mul(100).toNumber());
    expect(`${wholePounds(figures.income.guaranteedGross)} income · ${wholePounds(figures.totalExpenses)} budgeted · ${wholePounds(figures.actualSpent)} spent · ${used}% used`)
      .toBe('£8,500 income · £2,354 budgeted · £1,000 spent · 42% used');
    expect([figures.externallyFunded, figures.bandCost, figures.excluded].map(String)).toEqual(['500', '1854', '300']);
  });

  it('commission: 10 % of (20,000 − 12,000 − 1,000 − 2,000 excluded) leaves 6,500', () => {
    const gross = Decimal.from(20000).sub(12000).sub(1000);
    const commission = commissionOn(gross.sub(2000), 10);
    expect(pounds(gross.sub(commission))).toBe('£6,500.00');
    expect(commissionOn(-50, 10).toString()).toBe('0');
  });

  it.each([
    ['only amount_gbp', { amount_gbp: 5000, net_income_gbp: 0 }, ['5000', '5000']],
    ['a merchandise push (gross split, no net split)', { guaranteed_amount_gbp: 260, potential_amount_gbp: 0, amount_gbp: 260, net_income_gbp: 260 }, ['260', '260']],
    ['a fee with its net split', { guaranteed_amount_gbp: 8500, guaranteed_net_gbp: 6757.5, net_income_gbp: 6757.5 }, ['8500', '6757.5']],
  ])('income of an entry with %s', (_label, entry, [gross, net]) => {
    const sums = summaryIncome([{ ...base, id: 'o', ...entry }]);
    expect([sums.guaranteedGross.toString(), sums.guaranteedNet.toString()]).toEqual([gross, net]);
  });

  it.each([
    ['the scenario\'s own settings', { contingency_type: 'fixed', contingency_value: 50, management_commission_pct: 15, notes: 'Acoustic' }, ['fixed', '50', '15', 'Acoustic']],
    ['the tour\'s where the scenario has none', { contingency_type: null, contingency_value: null, management_commission_pct: null, notes: null }, ['percentage', '10', '20', 'Tour notes']],
    ['no scenario chosen', null, ['percentage', '10', '20', 'Tour notes']],
    ['notes the user cleared, which stay cleared', { notes: '' }, ['percentage', '10', '20', '']],
  ])('settings: %s', (_label, scenario, expected) => {
    const tour = { contingency_type: 'percentage', contingency_value: 10, management_commission_percent: 20, budget_notes: 'Tour notes' };
    const settings = budgetSettings(scenario && { ...base, id: 'sc', tour_id: 't', ...scenario }, tour);
    expect([settings.contingency.type, settings.contingency.value.toString(), settings.pct.toString(), settings.notes]).toEqual(expected);
  });
});
