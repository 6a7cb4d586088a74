// @vitest-environment node
import { expect, it } from 'vitest';
import { addPartyColumn, withPartyCell, withoutPartyColumn } from './partyColumns';

it.each([
  [['Passport'], 'Dietary', { columns: ['Passport', 'Dietary'] }],
  [['Passport'], 'passport', { error: '"passport" already exists' }],
  [[], 'role', { error: '"role" clashes with a built-in column' }],
  [null, '   ', null],
  [[], 'x'.repeat(40), { columns: ['x'.repeat(30)] }],
])('adding to %j the column %s', (columns, typed, result) => {
  expect(addPartyColumn(columns, typed)).toEqual(result);
});

it('removes emptied cells and removed columns', () => {
  expect(withPartyCell({ Passport: 'X1' }, 'Passport', ' ')).toEqual({});
  expect(withPartyCell(null, 'Diet', 'Vegan')).toEqual({ Diet: 'Vegan' });
  expect(withoutPartyColumn({ Passport: 'X1', Diet: 'V' }, 'Passport')).toEqual({ Diet: 'V' });
  expect(withoutPartyColumn({ Diet: 'V' }, 'Passport')).toBeNull();
});
