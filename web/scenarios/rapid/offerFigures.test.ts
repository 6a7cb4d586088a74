// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { Decimal, formatAmount } from '../../budget/money';
import { offerFigures } from './offerFigures';
import { chooseCrew, chooseTravelMethod, emptyOffer, type CrewListMember, type OfferState } from './offerState';

const crew = (id: string, over: Partial<CrewListMember> = {}): CrewListMember => ({
  id,
  artist_name: 'Band',
  crew_name: 'Crew ' + id,
  role: 'Tech',
  show_day_rate: 300,
  travel_day_rate: 150,
  per_diem_rate: 40,
  ...over,
});

const offer = (over: Partial<OfferState>): OfferState => ({ ...emptyOffer(), ...over });
const money = (value: Decimal) => formatAmount(value.roundCents(), { grouping: false });

/** The example offer: 10,000 EUR with deductions, two crew, flights, two rooms for three nights. */
function exampleOffer(contingency: number): OfferState {
  let state = offer({
    offer_amount: '10000',
    offer_currency: 'EUR',
    withholding_tax_rate: '15',
    agent_commission_rate: '10',
    buyout_amount: '500',
    number_of_travel_days: '2',
    accommodation_rooms: '2',
    accommodation_rate: '100',
    accommodation_nights: '3',
    budget_contingency: contingency,
  });
  state = chooseCrew(state, [crew('a'), crew('b')]);
  return chooseTravelMethod(state, 'flights');
}

describe('offerFigures', () => {
  it.each([
    ['the fee: 10,000 − 1,500 − 1,000 + 500 = 8,000 EUR at 0.85', exampleOffer(0), '0.85', { netIncomeGbp: '6800.00', offerGbp: '8500.00', withholdingGbp: '1275.00', commissionGbp: '850.00', buyoutGbp: '425.00' }],
    ['no commission on the buyout', offer({ offer_amount: '1000', agent_commission_rate: '10', buyout_amount: '200' }), '1', { net: '1100.00', commission: '100.00' }],
    ['a GBP fee without deductions', offer({ offer_amount: '2500' }), '1', { netIncomeGbp: '2500.00', withholding: '0.00' }],
    ['two crew, 2 travel days: 300 + 300 + 120 each', exampleOffer(0), '0.85', { totalCrew: '1440.00' }],
    ['flights add airport transfers of 300', exampleOffer(0), '0.85', { sharedTravel: '300.00', crewTravel: '0.00', totalTravel: '300.00' }],
    ['2 rooms × £100 × 3 nights', exampleOffer(0), '0.85', { totalAccommodation: '600.00', beforeContingency: '2340.00' }],
    ['no contingency', exampleOffer(0), '0.85', { contingencyAmount: '0.00', totalExpenses: '2340.00', estimatedProfit: '4460.00' }],
    ['10 % contingency: a tenth of the costs more', exampleOffer(10), '0.85', { contingencyAmount: '234.00', totalExpenses: '2574.00', estimatedProfit: '4226.00' }],
    ['a loss is negative', offer({ offer_amount: '100', accommodation_rooms: '1', accommodation_rate: '150', accommodation_nights: '1' }), '1', { estimatedProfit: '-50.00' }],
    ['an exact third of a cent stays exact until shown', offer({ offer_amount: '0.01', agent_commission_rate: '33.3' }), '1', { commission: '0.00', net: '0.01' }],
  ])('%s', (_name, state, rate, expected) => {
    const figures = offerFigures(state, Decimal.from(rate));
    const shown = Object.fromEntries(Object.keys(expected).map((key) => [key, money(figures[key as keyof typeof figures] as Decimal)]));
    expect(shown).toEqual(expected);
  });

  it('prices each crew member for one show day, the travel days and a per diem for each day', () => {
    const [first] = offerFigures(exampleOffer(0), Decimal.from('0.85')).crew;
    expect([first.showCost, first.travelCost, first.perDiemCost, first.totalCost].map(money)).toEqual(['300.00', '300.00', '120.00', '720.00']);
  });

  it('changing the contingency changes only the contingency and what follows from it', () => {
    const rate = Decimal.from('0.85');
    const before = offerFigures(exampleOffer(0), rate);
    const after = offerFigures(exampleOffer(10), rate);
    expect(money(after.totalExpenses.sub(before.totalExpenses))).toBe(money(before.beforeContingency.percent(10)));
    expect(money(before.estimatedProfit.sub(after.estimatedProfit))).toBe('234.00');
    expect(money(after.netIncomeGbp)).toBe(money(before.netIncomeGbp));
  });
});
