// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { IncomeRecord } from '../budget/model/records';
import { netReceived, plannedFigures, receiptFields, typedReceiptAmount } from './incomeReceipts';

const income = (fields: Partial<IncomeRecord>) => ({ id: 'i', tour_id: 't', ...fields }) as IncomeRecord;

describe('receiptFields', () => {
  it.each([
    [
      '1,234.567 EUR on a day rated 0.8512',
      'received' as const,
      { amount: '1234.567', currency: 'EUR', rate: 0.8512, dateUsed: '2025-06-06' },
      { actual_received_gbp: 1050.86, actual_received_local: 1234.567, actual_received_currency: 'EUR', actual_received_rate: 0.8512, actual_received_rate_date: '2025-06-06' },
    ],
    [
      'a receipt in GBP: rate 1 and no rate day',
      'agent' as const,
      { amount: '500', currency: 'GBP', rate: 0.9, dateUsed: '2025-06-06' },
      { actual_agent_commission_gbp: 500, actual_agent_commission_local: 500, actual_agent_commission_currency: 'GBP', actual_agent_commission_rate: 1, actual_agent_commission_rate_date: null },
    ],
    [
      'withholding rounded half away from zero',
      'wht' as const,
      { amount: '0.01', currency: 'USD', rate: 0.5, dateUsed: '2025-06-06' },
      { actual_wht_gbp: 0.01, actual_wht_local: 0.01 },
    ],
  ])('%s', (_label, kind, paid, expected) => {
    expect(receiptFields(kind, paid)).toMatchObject(expected);
  });

  it.each([['12.5', '12.5'], ['.5', '0.5'], ['0', '0'], ['-1', null], ['abc', null], ['', null], ['1e3', null]])('reads %j as %j', (text, expected) => {
    expect(typedReceiptAmount(text)?.toString() ?? null).toBe(expected);
  });
});

describe('planned figures and net received', () => {
  it.each([
    ['split fields as stored', income({ guaranteed_net_gbp: 6757.5, potential_net_gbp: 100, amount: 1 }), ['6757.5', '100']],
    ['older records: amount and net count as guaranteed', income({ amount: 1000, net_income_gbp: 800 }), ['800', '0']],
  ])('%s', (_label, record, [guaranteed, potential]) => {
    const planned = plannedFigures(record);
    expect([planned.guaranteedNet.toString(), planned.potentialNet.toString()]).toEqual([guaranteed, potential]);
  });

  it.each([
    ['nothing actual yet', income({ guaranteed_net_gbp: 4000 }), null],
    ['5,000 − 500 − 750 against a 4,000 net', income({ guaranteed_amount: 5000, guaranteed_net_gbp: 4000, actual_received_gbp: 5000, actual_agent_commission_gbp: 500, actual_wht_gbp: 750 }), ['3750', '-250']],
    ['a potential-only entry is measured against its potential net', income({ potential_amount: 100, potential_net_gbp: 90, actual_received_gbp: 95 }), ['95', '5']],
  ])('%s', (_label, record, expected) => {
    const result = netReceived(record);
    expect(result && [result.net.toString(), result.difference.toString()]).toEqual(expected);
  });
});
