// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { completeAssistantIncome } from './assistantIncome';

describe('completeAssistantIncome', () => {
  it.each([
    [
      'a GBP fee becomes its own converted figures',
      { description: 'O2 Academy', date: '2026-06-01', amount: 2500, currency: 'gbp' },
      { description: 'O2 Academy', date: '2026-06-01', amount: 2500, currency: 'GBP', guaranteed_amount: 2500, income_status: 'guaranteed', exchange_rate_to_gbp: 1, amount_gbp: 2500, guaranteed_amount_gbp: 2500, net_income_gbp: 2500, guaranteed_net_gbp: 2500 },
    ],
    [
      'a net the model gave is kept',
      { amount: '1000.10', net_income_gbp: 800 },
      { amount: '1000.10', net_income_gbp: 800, currency: 'GBP', guaranteed_amount: 1000.1, income_status: 'guaranteed', exchange_rate_to_gbp: 1, amount_gbp: 1000.1, guaranteed_amount_gbp: 1000.1, guaranteed_net_gbp: 800 },
    ],
    [
      'a fee in another currency gets no made-up rate',
      { amount: 10000, currency: 'EUR', net_income_gbp: 7000 },
      { amount: 10000, currency: 'EUR', net_income_gbp: 7000, guaranteed_amount: 10000, income_status: 'guaranteed' },
    ],
    ['no amount fills nothing', { description: 'TBC' }, { description: 'TBC', currency: 'GBP' }],
  ])('%s', (_, data, record) => {
    expect(completeAssistantIncome(data)).toEqual(record);
  });
});
