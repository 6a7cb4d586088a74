import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ConfirmProvider } from '../foundation/confirm/ConfirmProvider';
import type { IncomeRecord } from '../budget/model/records';
import { IncomeList } from './IncomeList';

const entry = (id: string, fields: Partial<IncomeRecord>) => ({ id, tour_id: 't', description: id, date: '2026-09-01', ...fields }) as IncomeRecord;

function showList(incomes: IncomeRecord[]) {
  render(
    <ConfirmProvider>
      <IncomeList incomes={incomes} onActualUpdated={() => undefined} />
    </ConfirmProvider>,
  );
  return screen.getAllByTestId('income-entry');
}

const cellTexts = (item: HTMLElement) => {
  const grid = item.querySelector('.grid') as HTMLElement;
  return [...grid.children].map((cell) => cell.getAttribute('data-column'));
};

afterEach(cleanup);

describe('net received of an income entry', () => {
  it.each([
    // A merchandise push stores its net only as `net_income_gbp` and is received in full.
    [
      'a pushed merchandise entry received in full',
      { guaranteed_amount: 300, guaranteed_amount_gbp: 255.5, amount: 300, amount_gbp: 255.5, currency: 'EUR', net_income_gbp: 255.5, actual_received_gbp: 255.5 },
      '£255.50 net',
      '£255.50',
      '+£0.00 vs budget',
    ],
    // The income form stores 0 for an empty "Final Received Fee": nothing has been recorded.
    ['an entry saved with no final fee', { guaranteed_amount: 4000, guaranteed_net_gbp: 3400, actual_received_gbp: 0 }, '£3,400.00 net', null, null],
    [
      'an entry paid less than planned',
      { guaranteed_amount: 4000, guaranteed_net_gbp: 3400, actual_received_gbp: 3500, actual_received_currency: 'GBP', actual_agent_commission_gbp: 400, actual_agent_commission_currency: 'GBP', agent_commission_amount_gbp: 400, agent_commission_rate: 10 },
      '£3,400.00 net',
      '£3,100.00',
      '−£300.00 vs budget',
    ],
  ])('%s', (_case, fields, planned, net, difference) => {
    const [item] = showList([entry('fee', fields)]);
    expect(within(item).getByText(planned)).toBeTruthy();
    expect(within(item).queryByTestId('net-received')?.textContent ?? null).toBe(net);
    expect(within(item).queryByTestId('net-difference')?.textContent ?? null).toBe(difference);
  });

  it('keeps every entry\'s columns at the same places, whichever deductions it has', () => {
    const items = showList([
      entry('plain', { date: '2026-09-03', guaranteed_amount: 1000, guaranteed_net_gbp: 1000 }),
      entry('commissioned', { date: '2026-09-02', guaranteed_amount: 1000, guaranteed_net_gbp: 900, agent_commission_amount_gbp: 100, agent_commission_rate: 10 }),
      entry('taxed', { date: '2026-09-01', guaranteed_amount: 1000, guaranteed_net_gbp: 700, agent_commission_amount_gbp: 100, agent_commission_rate: 10, withholding_tax_amount_gbp: 200, withholding_tax_rate: 20 }),
    ]);
    const columns = items.map(cellTexts);
    expect(columns.map((cells) => cells.length)).toEqual([5, 5, 5]);
    for (const cells of columns) {
      expect(cells[1]).toBe('Received');
      expect(cells[4]).toBe('Net Received');
    }
    expect(columns[2]).toEqual(['Guaranteed', 'Received', 'Agent Comm', 'WHT', 'Net Received']);
  });
});
