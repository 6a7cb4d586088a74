// @vitest-environment node
import { expect, it } from 'vitest';
import { groupBackline, withBacklineCategory } from './backlineGroups';

it('puts built-in groups first, then custom ones alphabetically, matching ignoring case', () => {
  const items = [
    { id: 1, category: 'Percussion' },
    { id: 2, category: 'DRUMS' },
    { id: 3, category: 'vocals' },
    { id: 4, category: 'brass' },
    { id: 5, category: 'percussion' },
  ];
  const groups = groupBackline(items, ['Strings', 'percussion']);
  expect(groups.map((g) => [g.category, g.items.map((i) => i.id)])).toEqual([
    ['drums', [2]],
    ['vocals', [3]],
    ['brass', [4]],
    ['percussion', [1, 5]],
  ]);
});

it('a "Percussion" item makes its group even when the pack does not list it', () => {
  expect(groupBackline([{ category: 'Percussion' }], []).map((g) => g.category)).toEqual(['Percussion']);
});

it.each([
  [['Brass'], 'Percussion', ['Brass', 'Percussion']],
  [['Brass'], 'brass', null],
  [[], 'Drums', null],
  [null, '  ', null],
])('adding a category to %j: %s', (list, name, result) => {
  expect(withBacklineCategory(list, name)).toEqual(result);
});
