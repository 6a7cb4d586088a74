// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { budgetAccess } from './budgetAccess';
import { perDiemsInCrewOrder } from './perDiemOrder';
import { routingDays } from './routingDays';

describe('budgetAccess', () => {
  const tour = { artist_name: 'Night Owls', assigned_users: ['crew@example.com'] };
  const base = { user: { email: 'me@example.com', role: 'user' }, tour, grantLevel: null, membership: null, modules: [] as string[] };
  it.each([
    ['no membership', base, { canView: false, canEdit: false, canComment: false, reason: 'NO_ARTIST_MEMBERSHIP' }],
    ['a member without the module', { ...base, membership: { id: 'm', role: 'editor' } }, { canView: false, canEdit: false, canComment: false, reason: 'NO_BUDGETING_MODULE_ACCESS' }],
    ['a viewer with the budgeting module', { ...base, membership: { id: 'm', role: 'viewer' }, modules: ['budgeting'] }, { canView: true, canEdit: false, canComment: false, reason: null }],
    ['an editor with the module', { ...base, membership: { id: 'm', role: 'editor' }, modules: ['budgeting'] }, { canView: true, canEdit: true, canComment: true, reason: null }],
    ['an artist admin', { ...base, membership: { id: 'm', role: 'admin' } }, { canView: true, canEdit: true, canComment: true, reason: null }],
    ['a commenter grant', { ...base, grantLevel: 'commenter' }, { canView: true, canEdit: false, canComment: true, reason: null }],
    ['an assigned user', { ...base, user: { email: 'Crew@Example.com', role: 'user' } }, { canView: true, canEdit: false, canComment: false, reason: null }],
    // The module gate lets the artist's owner in without a membership row; so does the page.
    ['the artist\'s owner without a membership row', { ...base, user: { email: ' Me@Example.com', role: 'user' }, artist: { owner_email: 'me@example.com' } }, { canView: true, canEdit: true, canComment: true, reason: null }],
    ['someone else\'s artist', { ...base, artist: { owner_email: 'other@example.com' } }, { canView: false, canEdit: false, canComment: false, reason: 'NO_ARTIST_MEMBERSHIP' }],
    ['a platform administrator', { ...base, user: { email: 'a@example.com', role: 'admin' } }, { canView: true, canEdit: true, canComment: true, reason: null }],
  ])('%s', (_, input, expected) => {
    const { canView, canEdit, canComment, reason } = budgetAccess(input);
    expect({ canView, canEdit, canComment, reason }).toEqual(expected);
  });
});

describe('routingDays', () => {
  it('names each day by its income, its type or TBC, with its place', () => {
    const days = routingDays(
      { start_date: '2026-06-01', end_date: '2026-06-04' },
      [
        { id: 'd2', date: '2026-06-02', day_type: 'travel_day' },
        { id: 'd3', date: '2026-06-03', day_type: 'show_day' },
      ],
      [{ date: '2026-06-04', description: 'Astra', location: 'Berlin', country: 'Germany' }],
    );
    expect(days.map((d) => [d.number, d.title, d.place])).toEqual([
      [1, 'TBC', 'Location TBC'],
      [2, 'Travel Day', ''],
      [3, 'Show Day', 'Location TBC'],
      [4, 'Astra', 'Berlin, Germany'],
    ]);
    expect(routingDays({ start_date: '2026-06-01' }, [], [])).toHaveLength(1);
  });
});

describe('perDiemsInCrewOrder', () => {
  it('lists per diems crew member by crew member, then the rest', () => {
    const lines = [
      { id: 'x', description: 'Per Diems - Extra' },
      { id: 'b', description: 'Per Diems - Bo' },
      { id: 'a', description: 'Per Diems - Al' },
    ];
    expect(perDiemsInCrewOrder(lines, [{ crew_name: 'Al' }, { crew_name: 'Bo' }]).map((l) => l.id)).toEqual(['a', 'b', 'x']);
  });
});
