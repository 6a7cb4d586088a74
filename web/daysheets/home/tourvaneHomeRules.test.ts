// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { heldModuleGrants } from '../../backend/permissions/heldModules';
import { artistChoices, isPreviousModuleTour, listedTours, mayUseModule, type HomeInputs, type HomeViewer } from './tourvaneHomeRules';

const viewer = (fields: Partial<HomeViewer> = {}): HomeViewer => ({ email: 'me@x.test', unrestricted: false, admin: false, ...fields });

const inputs: HomeInputs = {
  tours: [
    { id: 't1', name: 'Spring', artist_name: 'Band', start_date: '2025-04-01' },
    { id: 't2', name: 'Winter', artist_name: 'Band', start_date: '2025-01-01' },
    { id: 't3', name: 'Offer', artist_name: 'Band', status: 'offer', start_date: '2025-02-01' },
    { id: 't4', name: 'Binned', artist_name: 'Band', deleted_at: '2025-01-01' },
    { id: 't5', name: 'Unlinked', artist_name: 'Band' },
    { id: 't6', name: 'Other', artist_name: 'Zed', status: 'archived' },
  ],
  artists: [{ name: 'Band', owner_email: 'owner@x.test' }],
  grants: [{ artist_name: ' band ', user_email: 'me@x.test', allowed_modules: ['tourvane'] }],
  links: ['t1', 't2', 't3', 't4', 't6'].map((id) => ({ tour_id: id, module_name: 'tourvane' })),
};

describe('module home', () => {
  it.each([
    ['a grant for the module', viewer(), inputs.grants, true],
    ['a grant for another module', viewer(), [{ user_email: 'me@x.test', allowed_modules: ['budgeting'] }], false],
    ['a grant without modules (all three)', viewer(), [{ user_email: 'me@x.test', allowed_modules: null }], true],
    ['no grant', viewer(), [], false],
    ['a profile administrator', viewer({ admin: true }), [], true],
  ])('%s: may use %s', (_name, who, grants, expected) => {
    expect(mayUseModule(who, grants)).toBe(expected);
  });

  it('lists a granted member the linked tours of the chosen artist, offers only for the owner, by start date', () => {
    expect(listedTours(inputs, viewer(), null)).toEqual([]);
    expect(listedTours(inputs, viewer(), 'Band').map((tour) => tour.id)).toEqual(['t2', 't1']);
    expect(listedTours({ ...inputs, grants: [] }, viewer({ email: 'owner@x.test' }), 'Band').map((tour) => tour.id)).toEqual([]);
    const owner = { ...inputs, grants: [{ artist_name: 'Band', user_email: 'owner@x.test', allowed_modules: ['tourvane'] }] };
    expect(listedTours(owner, viewer({ email: 'owner@x.test' }), 'Band').map((tour) => tour.id)).toEqual(['t2', 't3', 't1']);
    expect(artistChoices(inputs, viewer())).toEqual([' band ']);
  });

  it('lets the owner and a member with the module ticked use it and lists their artist’s tours, linked or not', () => {
    const artists = [{ id: 'a1', name: 'Band', owner_email: 'owner@x.test' }];
    const members = [{ id: 'm1', artist_id: 'a1', user_id: 'u2', role: 'viewer' }];
    const cases = [
      { email: 'owner@x.test', userId: 'u1', moduleRows: [], expected: ['t5', 't2', 't3', 't1'] },
      { email: 'crew@x.test', userId: 'u2', moduleRows: [{ artist_member_id: 'm1', module: 'tourvane' }], expected: ['t5', 't2', 't1'] },
      { email: 'crew@x.test', userId: 'u2', moduleRows: [{ artist_member_id: 'm1', module: 'merch' }], expected: null },
    ];
    for (const { email, userId, moduleRows, expected } of cases) {
      const grants = heldModuleGrants({ email, userId, artists, members, moduleRows });
      const held = { ...inputs, artists, grants };
      expect(mayUseModule(viewer({ email }), grants)).toBe(expected !== null);
      if (expected === null) continue;
      expect(artistChoices(held, viewer({ email }))).toEqual(['Band']);
      expect(listedTours(held, viewer({ email }), 'Band').map((tour) => tour.id)).toEqual(expected);
    }
  });

  it('lists everything in play to the unrestricted, linked or not', () => {
    expect(listedTours(inputs, viewer({ unrestricted: true }), null).map((tour) => tour.id)).toEqual(['t5', 't2', 't3', 't1']);
    expect(artistChoices(inputs, viewer({ admin: true }))).toEqual(['Band']);
  });

  it.each([
    [{ end_date: '2025-03-04' }, false],
    [{ end_date: '2025-03-03' }, true],
    [{ start_date: '2025-03-03', end_date: null }, true],
    [{ start_date: null, end_date: null }, false],
  ])('on 10 March at noon, %j is previous: %s', (tour, expected) => {
    expect(isPreviousModuleTour(tour, new Date(2025, 2, 10, 12, 0))).toBe(expected);
  });
});
