// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { emailPattern } from './backendTables';
import { isDevelopmentHost } from './developmentHost';
import { grantAllowsModule, grantsOf } from './legacyGrants';
import { ALL_MODULES } from './modules';
import { toursListedInModule } from './moduleLinks';
import { isArtistOwner } from './ownership';

describe('older per-e-mail grants', () => {
  it.each([
    ['a listed module', { allowed_modules: ['riders'] }, 'riders', undefined, true],
    ['an unlisted module', { allowed_modules: ['riders'] }, 'budgeting', undefined, false],
    ['an empty list', { allowed_modules: [] }, 'budgeting', undefined, false],
    ['no list: the three defaults', {}, 'tourvane', undefined, true],
    ['no list: not beyond the defaults', {}, 'riders', undefined, false],
    ['no list, for a page that counts all modules', {}, 'riders', ALL_MODULES, true],
    ['the older single-module form', { module: 'merch' }, 'merch', undefined, true],
  ])('%s', (_, grant, moduleKey, whenMissing, expected) => {
    expect(grantAllowsModule(grant, moduleKey, whenMissing)).toBe(expected);
  });

  it('selects a user’s grants by e-mail and artist name, ignoring case and spaces', () => {
    const grants = [
      { id: 'g1', user_email: 'Legacy@Example.com', artist_name: 'Nova ' },
      { id: 'g2', user_email: 'legacy@example.com', artist_name: 'Other' },
      { id: 'g3', user_email: 'someone@example.com', artist_name: 'Nova' },
    ];
    expect(grantsOf(grants, 'legacy@example.COM').map((g) => g.id)).toEqual(['g1', 'g2']);
    expect(grantsOf(grants, 'legacy@example.com', 'nova').map((g) => g.id)).toEqual(['g1']);
    expect(grantsOf(grants, '')).toEqual([]);
  });
});

describe('module links', () => {
  const tours = [{ id: 't1' }, { id: 't2' }, { id: 't3' }];
  const links = [
    { tour_id: 't1', module_name: 'budgeting' },
    { tour_id: 't2', module_name: 'tourvane' },
  ];

  it.each([
    ['a user who is not privileged sees linked tours only', 'budgeting', false, ['t1']],
    ['another module lists its own links', 'tourvane', false, ['t2']],
    ['a module without links lists nothing', 'merch', false, []],
    ['a privileged user sees every tour', 'merch', true, ['t1', 't2', 't3']],
  ])('%s', (_, moduleKey, privileged, expected) => {
    expect(toursListedInModule(tours, moduleKey, links, privileged).map((tour) => tour.id)).toEqual(expected);
  });
});

describe('small rules', () => {
  it.each([
    ['same e-mail in another case', { owner_email: ' Owner@Example.com' }, 'owner@example.com', true],
    ['another e-mail', { owner_email: 'owner@example.com' }, 'someone@example.com', false],
    ['no owner e-mail', { owner_email: null }, '', false],
    ['no artist', null, 'owner@example.com', false],
  ])('artist owner: %s', (_, artist, email, expected) => {
    expect(isArtistOwner(artist, email)).toBe(expected);
  });

  it.each([
    ['http://localhost:5173/', true],
    ['http://127.0.0.1:5173/', true],
    ['tourvane://localhost/', false],
    ['https://app.example.com/', false],
  ])('development host: %s → %s', (address, expected) => {
    const url = new URL(address);
    expect(isDevelopmentHost({ protocol: url.protocol, hostname: url.hostname })).toBe(expected);
  });

  it.each([
    ['Plain@Example.com', 'plain@example.com'],
    ['a_b%c\\d@example.com', 'a\\_b\\%c\\\\d@example.com'],
    ['star*@example.com', 'star_@example.com'],
  ])('e-mail pattern of %s', (email, pattern) => {
    expect(emailPattern(email)).toBe(pattern);
  });
});
