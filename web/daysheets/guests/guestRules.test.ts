// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { csvCell, guestListCsv } from './guestCsv';
import { exportedGuests, guestFileName, guestLimit, guestTotals, headerLine, headerTitle, isGuestApprover, mayAddGuest, passLabel, statusOf, type GuestLike } from './guestRules';

describe('guest counts', () => {
  it.each([
    ['no limit record', [], 10],
    ['a limit of 0', [{ max_guests: 0 }], 10],
    ['a limit of 4', [{ max_guests: 4 }], 4],
    ['the first record wins', [{ max_guests: 6 }, { max_guests: 8 }], 6],
  ])('limit with %s', (_what, limits, expected) => {
    expect(guestLimit(limits)).toBe(expected);
  });

  it.each<[string, GuestLike[], string, string]>([
    ['an empty day', [], 'Guest List (0/10)', '0 total seats · 0 pending'],
    ['a pending guest with two plus-ones', [{ id: '1', status: 'pending', plus_ones: 2 }], 'Guest List (0/10)', '3 total seats · 1 pending'],
    [
      'confirmed, collected, declined and an unknown status',
      [{ id: '1', status: 'confirmed' }, { id: '2', status: 'collected', plus_ones: 1 }, { id: '3', status: 'declined' }, { id: '4', status: 'odd' }],
      'Guest List (2/10)',
      '5 total seats · 1 pending',
    ],
  ])('header for %s', (_what, guests, title, line) => {
    const totals = guestTotals(guests);
    expect([headerTitle(totals, 10), headerLine(totals)]).toEqual([title, line]);
  });

  it.each([
    ['a viewer under the limit', 'viewer', null, 1, true],
    ['a viewer at the limit', 'viewer', null, 2, false],
    ['an editor at the limit', 'editor', null, 2, false],
    ['a tour admin at the limit', 'admin', null, 2, true],
    ['a profile admin at the limit', 'viewer', 'admin', 2, true],
  ])('%s may add: %s', (_what, permission, role, counted, expected) => {
    const approver = isGuestApprover(permission, { role });
    expect(mayAddGuest(approver, { counted, seats: counted, pending: 0 }, 2)).toBe(expected);
  });

  it('labels unknown keys with their defaults', () => {
    expect([passLabel('bogus'), statusOf('bogus').label]).toEqual(['Guest List', 'Pending']);
  });

  it('exports confirmed and collected, then pending; never declined or no-show', () => {
    const guests = [{ id: 'p', status: 'pending' }, { id: 'd', status: 'declined' }, { id: 'c', status: 'collected' }, { id: 'n', status: 'no_show' }, { id: 'k', status: 'confirmed' }];
    expect(exportedGuests(guests).map((guest) => guest.id)).toEqual(['c', 'k', 'p']);
  });

  it('names the file from tour and day with every other character replaced', () => {
    expect(guestFileName('Spring Tour', 'Paris / Arena', 'csv')).toBe('Guest_List_Spring_Tour_Paris___Arena.csv');
  });
});

describe('CSV', () => {
  it.each([
    ['Ann "Annie" Lee', '"Ann ""Annie"" Lee"'],
    ['=1+1', '"\'=1+1"'],
    ['+44 20', '"\'+44 20"'],
    ['-5', '"\'-5"'],
    ['@home', '"\'@home"'],
    ['\tTab', '"\'\tTab"'],
    ['\rCR', '"\'\rCR"'],
    ['plain', '"plain"'],
    [3, '"3"'],
    [null, '""'],
  ])('cell %j', (value, expected) => {
    expect(csvCell(value)).toBe(expected);
  });

  it('writes header, rows, an empty line and the export line', () => {
    const text = guestListCsv(
      [
        { id: '1', guest_name: 'Ann "Annie" Lee', status: 'confirmed', plus_ones: 1, payment_status: 'paid', notes: '<p>Side</p><p>door\nlate</p>', requested_by: 'v@example.test' },
        { id: '2', guest_name: '=1+1', status: 'pending' },
      ],
      '15/12/2026, 10:00:00',
    );
    expect(text.split('\n')).toEqual([
      '"#","Name","+1s","Pass Type","Status","Payment","Email","Phone","Notes","Requested By"',
      '"1","Ann ""Annie"" Lee","1","Guest List","Confirmed","Paid","","","Sidedoor late","v@example.test"',
      '"2","\'=1+1","0","Guest List","Pending","Comp","","","",""',
      '',
      ',"Exported from Tourvane - 15/12/2026, 10:00:00"',
    ]);
  });
});
