// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { nightsOfRange, regroupNights } from './accommodationNights';
import { budgetNoteMail } from './noteMail';
import { airfareLine, perDiemLine } from './salaryCompanions';

describe('accommodation ranges', () => {
  it('a range 1–3 June has three nights; re-dated to 2–5 June the lines move and a night is added', () => {
    expect(nightsOfRange('2026-06-01', '2026-06-03')).toEqual(['2026-06-01', '2026-06-02', '2026-06-03']);
    const group = [{ id: 'c', date: '2026-06-03' }, { id: 'a', date: '2026-06-01' }, { id: 'b', date: '2026-06-02' }];
    const plan = regroupNights(group, nightsOfRange('2026-06-02', '2026-06-05'));
    expect(plan.moved.map((m) => [m.line.id, m.date])).toEqual([['a', '2026-06-02'], ['b', '2026-06-03'], ['c', '2026-06-04']]);
    expect(plan.added).toEqual(['2026-06-05']);
    expect(plan.removed).toEqual([]);
    expect(regroupNights(group, ['2026-06-01']).removed.map((l) => l.id)).toEqual(['b', 'c']);
  });
});

describe('salary companions', () => {
  it('per diems of 40 over 3 show and 2 travel days make one line of 5 × 40', () => {
    expect(perDiemLine('Sam', '3', '2', '40')).toEqual({ category: 'per_diems', description: 'Per Diems - Sam', quantity: 5, unit_cost: 40, total_cost: 200 });
    expect(airfareLine('Sam')).toEqual({ category: 'airfares_ground_transport', description: 'Airfare - Sam', quantity: 1, unit_cost: 0, total_cost: 0 });
  });
});

describe('note mail', () => {
  const input = { writer: 'Alex', tourName: 'Summer Run', tourId: 't 1', lineDescription: 'Sam - FOH', note: 'Check rate', siteAddress: 'https://app.example.com/' };
  it('goes to the tour creator when that is an e-mail address', () => {
    const mail = budgetNoteMail({ ...input, recipient: 'owner@example.com' });
    expect(mail?.subject).toBe('New comment on Summer Run budget');
    expect(mail?.body).toBe(
      'Alex added a comment to the budget for Summer Run:\n\nBudget Line: Sam - FOH\nComment: "Check rate"\n\nView the budget at: https://app.example.com/tour-budget?id=t%201',
    );
  });
  it.each([null, '', '5f0c2a4e-user-id'])('is not sent when the creator is %j', (recipient) => {
    expect(budgetNoteMail({ ...input, recipient })).toBeNull();
  });
});
