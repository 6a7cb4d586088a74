// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  addCalendarDays,
  clearAllQuestion,
  draftFromForm,
  dueTone,
  editChanges,
  expiredTasks,
  groupByTour,
  planTemplateTasks,
  splitTasks,
  templateResultMessage,
  tourSelectGroups,
  toursOffered,
} from './taskRules';
import type { Task } from './taskTypes';

const today = '2026-12-14';
const task = (id: string, fields: Partial<Task> = {}): Task => ({ id, title: id, ...fields });

describe('tabs and badges', () => {
  it.each([
    ['2026-12-13', 'overdue'],
    ['2026-12-14', 'today'],
    ['2026-12-15', 'upcoming'],
    [null, null],
  ] as const)('a to-do due %s reads %s', (due, tone) => {
    expect(dueTone(due, today)).toBe(tone);
  });

  it('"Today" holds open to-dos due today or earlier, never undated ones; "Done" is newest first', () => {
    const tabs = splitTasks(
      [
        task('yesterday', { due_date: '2026-12-13' }),
        task('today', { due_date: today }),
        task('tomorrow', { due_date: '2026-12-15' }),
        task('undated'),
        task('done-old', { due_date: '2026-12-01', completed_at: '2026-12-02T10:00:00.000Z' }),
        task('done-new', { completed_at: '2026-12-10T10:00:00.000Z' }),
      ],
      today,
    );
    expect(tabs.all.map((t) => t.id)).toEqual(['yesterday', 'today', 'tomorrow', 'undated']);
    expect(tabs.today.map((t) => t.id)).toEqual(['yesterday', 'today']);
    expect(tabs.done.map((t) => t.id)).toEqual(['done-new', 'done-old']);
  });

  it('"By tour" groups by tour name, unknown tours named so, "No tour" last', () => {
    const groups = groupByTour(
      [task('a', { tour_id: 't2' }), task('b'), task('c', { tour_id: 't1' }), task('d', { tour_id: 'gone' }), task('e', { tour_id: 't2' })],
      [{ id: 't1', name: 'Winter Run' }, { id: 't2', name: 'Autumn Leg' }],
    );
    expect(groups.map((g) => [g.title, g.tasks.map((t) => t.id)])).toEqual([
      ['Autumn Leg', ['a', 'e']],
      ['Unknown tour', ['d']],
      ['Winter Run', ['c']],
      ['No tour', ['b']],
    ]);
  });
});

describe('tours offered', () => {
  const tours = [
    { id: 'owned', artist_id: 'a1', artist_name: 'Zed', name: 'B tour' },
    { id: 'owned2', artist_id: 'a1', artist_name: 'Zed', name: 'A tour' },
    { id: 'member', artist_id: 'a2', artist_name: 'Alpha', name: 'M' },
    { id: 'crew', artist_id: 'a9', name: 'Crew only' },
    { id: 'other', artist_id: 'a3', artist_name: 'Nope', name: 'X' },
    { id: 'deleted', artist_id: 'a1', status: 'deleted', name: 'D' },
    { id: 'gone', artist_id: 'a1', deleted_at: '2026-01-01', name: 'G' },
  ];

  it('owned artists (e-mail in any case), artist and tour memberships; deleted tours left out', () => {
    const offered = toursOffered(' Me@Example.com', [{ id: 'a1', owner_email: 'me@example.COM ' }, { id: 'a3', owner_email: 'x@y.z' }], [{ artist_id: 'a2' }], [{ tour_id: 'crew' }], tours);
    expect(offered.map((t) => t.id).sort()).toEqual(['crew', 'member', 'owned', 'owned2']);
    expect(tourSelectGroups(offered).map((g) => [g.label, g.tours.map((t) => t.id)])).toEqual([
      ['Alpha', ['member']],
      ['Zed', ['owned2', 'owned']],
      ['Other', ['crew']],
    ]);
  });
});

describe('clean-up and questions', () => {
  it('deletes only to-dos completed more than 21 days ago', () => {
    const now = Date.parse('2026-12-14T12:00:00.000Z');
    const day = 24 * 3600 * 1000;
    const expired = expiredTasks(
      [task('22d', { completed_at: new Date(now - 22 * day).toISOString() }), task('20d', { completed_at: new Date(now - 20 * day).toISOString() }), task('open')],
      now,
    );
    expect(expired.map((t) => t.id)).toEqual(['22d']);
  });

  it.each([
    [1, 'Permanently delete 1 completed task?'],
    [3, 'Permanently delete 3 completed tasks?'],
  ])('clear-all question for %i', (count, text) => expect(clearAllQuestion(count)).toBe(text));

  it.each([
    [0, 'Spring', 'No new tasks to add — they may already exist.'],
    [1, 'Spring', 'Added 1 task to Spring.'],
    [6, null, 'Added 6 tasks to this tour.'],
  ])('template result for %i', (count, tour, text) => expect(templateResultMessage(count, tour)).toBe(text));
});

describe('template application', () => {
  const items = [
    { id: 'i1', template_id: 'tp', title: 'Send rider', days_offset: -7 },
    { id: 'i2', template_id: 'tp', title: 'Settle', notes: 'cash', days_offset: 0 },
  ];
  const showDays = [{ id: 'd1', date: '2026-03-28' }, { id: 'd2', date: '2026-03-29' }, { id: 'd3', date: '2026-04-02' }, { id: 'd4', date: null }];
  const target = { tourId: 'T', artistId: 'A', userId: 'u1' };

  it('creates one to-do per item and show day, then none on a second application', () => {
    const first = planTemplateTasks(items, showDays, [], target);
    expect(first.map((d) => `${d.title}@${d.due_date}`)).toEqual([
      'Send rider@2026-03-21',
      'Settle@2026-03-28',
      'Send rider@2026-03-22',
      'Settle@2026-03-29',
      'Send rider@2026-03-26',
      'Settle@2026-04-02',
    ]);
    expect(first[1]).toMatchObject({ notes: 'cash', tour_id: 'T', artist_id: 'A', created_by: 'u1' });
    const existing: Task[] = first.map((draft, index) => ({ ...draft, id: String(index) }));
    expect(planTemplateTasks(items, showDays, existing, target)).toEqual([]);
    existing[0].completed_at = '2026-03-20T00:00:00.000Z';
    expect(planTemplateTasks(items, showDays, existing, target).map((d) => d.due_date)).toEqual(['2026-03-21']);
  });

  it('never creates the same to-do twice in one application (same title and day)', () => {
    expect(planTemplateTasks([items[1], { ...items[1], id: 'i3', title: 'SETTLE' }], [showDays[0]], [], target)).toHaveLength(1);
  });

  it.each([
    ['no items', [], showDays],
    ['no show days', items, []],
  ])('creates nothing with %s', (_name, someItems, days) => {
    expect(planTemplateTasks(someItems, days, [], target)).toEqual([]);
  });

  it.each([
    ['2026-03-29', -1, '2026-03-28'],
    ['2026-10-25', 1, '2026-10-26'],
    ['2026-03-01', -1, '2026-02-28'],
    ['2024-12-31', 1, '2025-01-01'],
  ])('%s moved by %i day(s) is %s in any time zone', (day, offset, expected) => {
    expect(addCalendarDays(day, offset)).toBe(expected);
  });
});

describe('add and edit forms', () => {
  const page = { tourId: 'T', tourDateId: 'D', artistId: 'A' };
  it.each([
    ['kept under the page\'s tour', 'T', 'D'],
    ['dropped under another tour', 'U', null],
    ['dropped without a tour', null, null],
  ])('the page\'s show date is %s', (_name, tourId, showDate) => {
    const draft = draftFromForm({ title: '  Call promoter ', notes: ' ', dueDate: '', tourId }, page, 'u1');
    expect(draft).toEqual({ title: 'Call promoter', notes: null, due_date: null, tour_id: tourId, tour_date_id: showDate, artist_id: 'A', created_by: 'u1' });
  });

  it('refuses an empty title', () => {
    expect(draftFromForm({ title: '   ', notes: '', dueDate: '', tourId: null }, page, 'u1')).toBeNull();
    expect(editChanges(task('x'), { title: ' ', notes: '', dueDate: '', tourId: null })).toBeNull();
  });

  it('an edit keeps the show date only while the tour is unchanged', () => {
    const existing = task('x', { tour_id: 'T', tour_date_id: 'D' });
    expect(editChanges(existing, { title: 'x', notes: '', dueDate: '2026-12-20', tourId: 'T' })?.tour_date_id).toBe('D');
    expect(editChanges(existing, { title: 'x', notes: '', dueDate: '', tourId: 'U' })?.tour_date_id).toBeNull();
  });
});
