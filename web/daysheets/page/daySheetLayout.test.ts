// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { DaySheetSection } from './daySheetSections';
import { isCollapsed, parseCollapsed, parseScheduleView, sectionsInColumn, sectionsOnTab, shortPlace, toggledCollapsed } from './daySheetLayout';
import { daysOf, defaultDay } from './tourDays';

describe('folded cards', () => {
  it.each([
    ['nothing stored', null, {}],
    ['a stored map', '{"schedule":true,"notes":false}', { schedule: true, notes: false }],
    ['values that are not true/false are dropped', '{"schedule":"yes","hotels":true,"notes":1}', { hotels: true }],
    ['a list', '[true]', {}],
    ['a plain value', 'true', {}],
    ['broken text', '{"schedule":', {}],
  ])('%s', (_case, text, expected) => {
    expect(parseCollapsed(text)).toEqual(expected);
  });

  it.each([
    ['an open card folds', {}, 'schedule', true],
    ['a folded card opens', { schedule: true }, 'schedule', false],
    ['a card stored as open folds', { tour_dates: false }, 'tour_dates', true],
  ])('%s', (_case, state, key, folded) => {
    const next = toggledCollapsed(state, key);
    expect(isCollapsed(next, key)).toBe(folded);
    expect(parseCollapsed(JSON.stringify(next))).toEqual(next);
  });

  it('leaves the other cards as they were', () => {
    expect(toggledCollapsed({ notes: true, hotels: false }, 'schedule')).toEqual({ notes: true, hotels: false, schedule: true });
  });
});

describe('the schedule view on narrow screens', () => {
  it.each([
    [null, 'comfort'],
    ['compact', 'compact'],
    ['comfort', 'comfort'],
    ['dense', 'comfort'],
  ])('%s reads as %s', (stored, view) => {
    expect(parseScheduleView(stored)).toBe(view);
  });
});

describe('columns and tabs', () => {
  const entry = (key: string, column: 1 | 2 | 3, narrowTab: DaySheetSection['narrowTab']) => ({ key, title: key, column, narrowTab, render: () => null }) as unknown as DaySheetSection;
  const sections = [entry('schedule', 1, 'schedule'), entry('travel_info', 2, 'hotels_travel'), entry('hotels', 3, 'hotels_travel'), entry('notes', 2, 'notes_files'), entry('attachments', 2, 'notes_files')];

  it.each([
    [1, ['schedule']],
    [2, ['travel_info', 'notes', 'attachments']],
    [3, ['hotels']],
  ] as const)('column %s holds its sections in list order', (column, keys) => {
    expect(sectionsInColumn(sections, column).map((section) => section.key)).toEqual(keys);
  });

  it.each([
    ['hotels_travel', ['travel_info', 'hotels']],
    ['notes_files', ['notes', 'attachments']],
    ['map', []],
  ] as const)('the tab %s draws %j', (tab, keys) => {
    expect(sectionsOnTab(sections, tab).map((section) => section.key)).toEqual(keys);
  });
});

describe('the day the list of days centres', () => {
  const days = daysOf([
    { id: 'a', tour_id: 't', date: '2025-03-08' },
    { id: 'b', tour_id: 't', date: '2025-03-10' },
    { id: 'c', tour_id: 't', date: '2025-03-12' },
  ]);

  it.each([
    ['today', '2025-03-10', 'b'],
    ['else the first later day', '2025-03-11', 'c'],
    ['before the tour, its first day', '2025-01-01', 'a'],
    ['after the tour, the last day', '2025-04-01', 'c'],
  ])('%s', (_case, today, id) => {
    expect(defaultDay(days, today)?.id).toBe(id);
  });

  it('has nothing to centre without days', () => {
    expect(defaultDay([], '2025-03-10')).toBeNull();
  });
});

describe('the narrow card place line', () => {
  it.each([
    ['1 Arena Way, Leeds, LS1 1AA', 'Leeds, LS1 1AA'],
    ['Leeds', 'Leeds'],
    [' , Leeds , ', 'Leeds'],
    [null, ''],
  ])('%s gives %s', (address, place) => {
    expect(shortPlace(address)).toBe(place);
  });
});
